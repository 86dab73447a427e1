#pragma once

#include <QObject>

#include <functional>

// The handle of a multipart upload: takes an upload-progress callback. It belongs to the engine and is
// deleted after the request has finished; keep it in a QPointer when holding it longer than the call.
class UploadOperation : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(qint64 bytesSent, qint64 bytesTotal)>;

    explicit UploadOperation(QObject *parent = nullptr);

    // Runs on the main thread while the body is sent, never after the request's context is gone.
    void setUploadProgressBlock(ProgressHandler handler);

    void reportProgress(qint64 bytesSent, qint64 bytesTotal);

private:
    ProgressHandler m_progress;
};
