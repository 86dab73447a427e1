#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// Named notifications carrying one QVariant, delivered synchronously on the main thread to the observers
// in the order they registered. An observer is bound to a context object and goes when the context goes.
class NotificationCenter {
public:
    using Handler = std::function<void(const QVariant &object)>;

    static NotificationCenter &defaultCenter();

    void addObserver(QObject *context, const QString &name, Handler handler);
    void removeObserver(QObject *context);
    void removeObserver(QObject *context, const QString &name);

    // Handlers may add or remove observers, or destroy their context, while a post is being delivered:
    // an observer removed during delivery is not called any more, one added is called from the next post.
    void post(const QString &name, const QVariant &object = {});

    int observerCount(const QString &name) const;

private:
    struct Observer {
        QObject *rawContext = nullptr; // compared only; QPointer is already cleared inside destroyed()
        QPointer<QObject> context;
        QString name;
        Handler handler;
        bool removed = false;
        QMetaObject::Connection destroyedConnection;
    };

    void remove(const std::function<bool(const Observer &)> &match);
    void purgeRemoved();

    QList<std::shared_ptr<Observer>> m_observers;
    int m_deliveryDepth = 0;
};
