#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every log line written while it exists (they reach no other handler meanwhile).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // The lines that start with the prefix.
    QStringList linesStartingWith(const QString &prefix) const;

private:
    QtMessageHandler m_previous;
};
