/*
 * Holds one optional progress callback and passes each reportProgress call to it; with no callback
 * set, reports are dropped.
 */
#include "UploadOperation.h"

UploadOperation::UploadOperation(QObject *parent)
    : QObject(parent) {}

void UploadOperation::setUploadProgressBlock(ProgressHandler handler) {
    m_progress = std::move(handler);
}

void UploadOperation::reportProgress(qint64 bytesSent, qint64 bytesTotal) {
    if (m_progress)
        m_progress(bytesSent, bytesTotal);
}
