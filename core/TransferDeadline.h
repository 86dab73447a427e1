#pragma once

#include <QObject>

class QTimer;

// The overall deadline of one transfer, however steadily its bytes come. A request with a body may take, on
// top of it, as long as sending the body at a floor rate would, so an upload that keeps moving on a slow
// link is never cut and one that crawls still ends. Once the body's last byte has left the client, the
// deadline counts from there, unless more of that allowance is left: the system may still be sending the
// body's tail.
class TransferDeadline : public QObject {
    Q_OBJECT
public:
    // 0 sets no deadline.
    TransferDeadline(int deadlineMs, qint64 floorBytesPerSecond, QObject *parent);

    // The body to send is this long (the first call counts).
    void allowUpload(qint64 totalBytes);
    // The body's last byte has left the client (the first call counts).
    void uploadOut();
    void stop();

signals:
    void passed();

private:
    int m_deadlineMs;
    qint64 m_floorBytesPerSecond;
    QTimer *m_timer = nullptr;
    bool m_allowed = false;
    bool m_out = false;
};
