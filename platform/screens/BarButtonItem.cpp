/*
 * Keeps a bar button's text, image or custom view and its enabled flag. It reports each change
 * through changed() and emits triggered() only while enabled.
 */
#include "platform/screens/BarButtonItem.h"

BarButtonItem::BarButtonItem(const QString &text, QObject *parent)
    : QObject(parent)
    , m_text(text) {}

BarButtonItem::BarButtonItem(const QIcon &image, QObject *parent)
    : QObject(parent)
    , m_image(image) {}

BarButtonItem::BarButtonItem(QWidget *customView, QObject *parent)
    : QObject(parent)
    , m_customView(customView) {}

BarButtonItem::~BarButtonItem() {
    // The custom view is owned by the item. The QPointer makes this a no-op if something else
    // already deleted it.
    delete m_customView;
}

void BarButtonItem::setText(const QString &text) {
    m_text = text;
    emit changed();
}

void BarButtonItem::setImage(const QIcon &image) {
    m_image = image;
    emit changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    m_enabled = enabled;
    // A custom view does not look at the item's flag, so it is enabled or disabled directly.
    if (m_customView)
        m_customView->setEnabled(enabled);
    emit changed();
}

void BarButtonItem::trigger() {
    // A disabled item swallows taps, including clicks from a bar button that still looks enabled.
    if (m_enabled)
        emit triggered();
}
