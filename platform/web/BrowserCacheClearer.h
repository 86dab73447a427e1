#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

// Empties the browser's HTTP cache without ending a page load. When a clear completes the browser renews its
// network, and a load that runs at that moment never ends (no page, no error): so a clear waits until no page
// loads, and a page load asked for while a clear runs starts once it is over. The browser does not say when a
// clear is over; it counts as over settleMs after it began.
class BrowserCacheClearer : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultSettleMs = 500;

    static BrowserCacheClearer &instance();

    // Empties the cache now, or as soon as no page loads. Requests made while one waits or runs are one.
    void requestClear();
    bool isWaiting() const { return m_waiting; }
    bool isClearing() const { return m_clearing; }

    // Pages report their loads; a page that goes counts as no longer loading.
    void setLoading(QObject *page, bool loading);
    // Runs start now, or once the running clear is over (nothing when the context is gone by then).
    void whenSettled(QObject *context, std::function<void()> start);

    // What empties the cache (the shared profile's clearHttpCache unless set) and how long a clear counts as
    // running; for tests.
    void setClearFunction(std::function<void()> clear) { m_clear = std::move(clear); }
    void setSettleMs(int milliseconds) { m_settleMs = milliseconds; }

signals:
    void cleared(); // a clear has run and is over

private:
    BrowserCacheClearer() = default;
    void startIfIdle();
    void settle();

    QSet<QObject *> m_loading;
    bool m_waiting = false;
    bool m_clearing = false;
    int m_settleMs = DefaultSettleMs;
    std::function<void()> m_clear;
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_held;
};
