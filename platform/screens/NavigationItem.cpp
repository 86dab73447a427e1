/*
 * Holds what a screen shows in the bar and emits changed after every setter, and also when any of
 * its bar button items changes, so a listener can rebuild on each signal. Replacing a left item,
 * right items or the title view deletes the old one later unless the new value is the same object,
 * and new items are reparented here.
 */
#include "platform/screens/NavigationItem.h"

#include "platform/screens/BarButtonItem.h"

#include <QWidget>

NavigationItem::NavigationItem(QObject *parent)
    : QObject(parent) {}

void NavigationItem::setTitle(const QString &title) {
    m_title = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget *view) {
    if (m_titleView && m_titleView != view)
        m_titleView->deleteLater();
    m_titleView = view;
    emit changed();
}

BarButtonItem *NavigationItem::leftBarButtonItem() const {
    return m_left;
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem *item) {
    if (m_left && m_left != item)
        m_left->deleteLater();
    m_left = item;
    adopt(item);
    emit changed();
}

BarButtonItem *NavigationItem::rightBarButtonItem() const {
    // The first entry of the list: with items [X,Y] the right item is X.
    return m_right.isEmpty() ? nullptr : m_right.first().data();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem *item) {
    setRightBarButtonItems(item ? QList<BarButtonItem *>{item} : QList<BarButtonItem *>{});
}

QList<BarButtonItem *> NavigationItem::rightBarButtonItems() const {
    QList<BarButtonItem *> items;
    for (const auto &item : m_right) {
        if (item)
            items.append(item);
    }
    return items;
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem *> &items) {
    for (const auto &old : m_right) {
        // Items kept across the call are not deleted: replacing [X,Y] with [Y,Z] deletes only X.
        if (old && !items.contains(old.data()))
            old->deleteLater();
    }
    m_right.clear();
    for (BarButtonItem *item : items) {
        m_right.append(item);
        adopt(item);
    }
    emit changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    m_hidesBackButton = hides;
    emit changed();
}

void NavigationItem::adopt(BarButtonItem *item) {
    if (!item)
        return;
    item->setParent(this);
    // UniqueConnection keeps an item that is set again from forwarding changed twice.
    connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
}
