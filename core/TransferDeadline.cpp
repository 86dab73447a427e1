#include "TransferDeadline.h"

#include <QTimer>

TransferDeadline::TransferDeadline(int deadlineMs, qint64 floorBytesPerSecond, QObject *parent)
    : QObject(parent)
    , m_deadlineMs(deadlineMs)
    , m_floorBytesPerSecond(qMax<qint64>(1, floorBytesPerSecond)) {
    if (m_deadlineMs <= 0)
        return;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &TransferDeadline::passed);
    m_timer->start(m_deadlineMs);
}

void TransferDeadline::allowUpload(qint64 totalBytes) {
    if (!m_timer || !m_timer->isActive() || m_allowed || m_out)
        return;
    m_allowed = true;
    const qint64 allowance = m_timer->remainingTime() + totalBytes * 1000 / m_floorBytesPerSecond;
    m_timer->start(int(qMin<qint64>(allowance, INT_MAX)));
}

void TransferDeadline::uploadOut() {
    if (!m_timer || !m_timer->isActive() || m_out)
        return;
    m_out = true;
    m_timer->start(qMax(m_timer->remainingTime(), m_deadlineMs));
}

void TransferDeadline::stop() {
    if (m_timer)
        m_timer->stop();
}
