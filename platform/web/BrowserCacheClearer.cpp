/*
 * Serialises cache clears against page loads: requestClear sets m_waiting, startIfIdle starts a
 * clear only when none runs and m_loading is empty, and settle ends it m_settleMs later, emits
 * cleared, starts any clear requested meanwhile, then runs the loads held by whenSettled.
 */
#include "BrowserCacheClearer.h"

#include "WebProfile.h"

#include <QTimer>
#include <QWebEngineProfile>

BrowserCacheClearer &BrowserCacheClearer::instance() {
    static BrowserCacheClearer *clearer = new BrowserCacheClearer;
    return *clearer;
}

void BrowserCacheClearer::requestClear() {
    m_waiting = true;
    startIfIdle();
}

void BrowserCacheClearer::setLoading(QObject *page, bool loading) {
    if (loading) {
        if (!m_loading.contains(page)) {
            m_loading.insert(page);
            // Connected once per insertion; a page destroyed mid-load leaves the set, so it cannot
            // hold back clears.
            connect(page, &QObject::destroyed, this, [this, page] { setLoading(page, false); });
        }
        return;
    }
    if (m_loading.remove(page)) {
        // Removes every connection from this page's destroyed signal to this object.
        disconnect(page, &QObject::destroyed, this, nullptr);
        startIfIdle();
    }
}

void BrowserCacheClearer::whenSettled(QObject *context, std::function<void()> start) {
    if (!m_clearing) {
        start();
        return;
    }
    m_held.append({context, std::move(start)});
}

void BrowserCacheClearer::startIfIdle() {
    if (!m_waiting || m_clearing || !m_loading.isEmpty())
        return;
    m_waiting = false;
    m_clearing = true;
    if (m_clear)
        m_clear();
    else
        WebProfile::shared()->clearHttpCache();
    QTimer::singleShot(m_settleMs, this, &BrowserCacheClearer::settle);
}

void BrowserCacheClearer::settle() {
    m_clearing = false;
    emit cleared();
    // A clear asked for meanwhile goes first: the held loads then wait for it too.
    startIfIdle();
    if (m_clearing)
        return;
    // m_held is emptied before the callbacks run; a callback that calls whenSettled runs at once,
    // since no clear is running. Callbacks whose context object is gone are skipped.
    for (const auto &[context, start] : std::exchange(m_held, {})) {
        if (context)
            start();
    }
}
