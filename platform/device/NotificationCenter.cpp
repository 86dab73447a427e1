/*
 * Keeps observers as shared records in registration order. Removal only flags a record, and the
 * list is purged once no post is being delivered. post hops to the application thread when called
 * from another one, then walks a copy of the list, so handlers can add or remove observers while
 * it runs. Each record disconnects from its context's destroyed signal once removed.
 */
#include "platform/device/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

NotificationCenter &NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject *context, const QString &name, Handler handler) {
    // A null context or an empty handler is ignored. The same context and name may be added twice,
    // giving two calls per post.
    if (!context || !handler)
        return;
    auto observer = std::make_shared<Observer>();
    observer->rawContext = context;
    observer->context = context;
    observer->name = name;
    observer->handler = std::move(handler);
    // Destroying the context removes every observer bound to it, through the same path as
    // removeObserver(context).
    observer->destroyedConnection = QObject::connect(context, &QObject::destroyed, [this, context] {
        remove([context](const Observer &o) { return o.rawContext == context; });
    });
    m_observers.append(observer);
}

void NotificationCenter::removeObserver(QObject *context) {
    remove([context](const Observer &o) { return o.rawContext == context; });
}

void NotificationCenter::removeObserver(QObject *context, const QString &name) {
    remove([context, &name](const Observer &o) { return o.rawContext == context && o.name == name; });
}

void NotificationCenter::post(const QString &name, const QVariant &object) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [this, name, object] { post(name, object); }, Qt::QueuedConnection);
        return;
    }
    // Observers added while delivering wait for the next post; removed ones are skipped at once.
    const QList<std::shared_ptr<Observer>> snapshot = m_observers;
    // Posts made from inside a handler raise the depth further, and only the outermost one purges.
    ++m_deliveryDepth;
    for (const auto &observer : snapshot) {
        if (observer->removed || observer->name != name || !observer->context)
            continue;
        observer->handler(object);
    }
    --m_deliveryDepth;
    if (m_deliveryDepth == 0)
        purgeRemoved();
}

int NotificationCenter::observerCount(const QString &name) const {
    int count = 0;
    for (const auto &observer : m_observers) {
        if (!observer->removed && observer->name == name)
            ++count;
    }
    return count;
}

void NotificationCenter::remove(const std::function<bool(const Observer &)> &match) {
    for (const auto &observer : std::as_const(m_observers)) {
        if (observer->removed || !match(*observer))
            continue;
        observer->removed = true;
        QObject::disconnect(observer->destroyedConnection);
    }
    if (m_deliveryDepth == 0)
        purgeRemoved();
}

void NotificationCenter::purgeRemoved() {
    m_observers.removeIf([](const std::shared_ptr<Observer> &o) { return o->removed; });
}
