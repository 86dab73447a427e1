#include "platform/overlays/OverlayLayer.h"

#include <QWidget>

#include <algorithm>

namespace {
// Every window makes its layer once, so the newest living layer is the newest window's.
QList<QPointer<OverlayLayer>> &layers() {
    static QList<QPointer<OverlayLayer>> list;
    return list;
}
} // namespace

OverlayLayer::OverlayLayer(QWidget *window)
    : QObject(window)
    , m_window(window) {
    layers().append(this);
}

OverlayLayer::~OverlayLayer() {
    layers().removeAll(this);
}

void OverlayLayer::add(QWidget *overlay, Level level) {
    if (!overlay)
        return;
    prune();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [overlay](const Entry &entry) { return entry.widget == overlay; }),
                    m_entries.end());
    // Stable by level: the new one goes on top of its own level.
    auto position = std::find_if(m_entries.begin(), m_entries.end(),
                                 [level](const Entry &entry) { return entry.level > level; });
    m_entries.insert(position, Entry{overlay, level});
    if (overlay->parentWidget() != m_window)
        overlay->setParent(m_window);
    overlay->setGeometry(m_window->rect());
    overlay->show();
    restack();
}

void OverlayLayer::remove(QWidget *overlay) {
    if (!overlay)
        return;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [overlay](const Entry &entry) { return entry.widget == overlay; }),
                    m_entries.end());
    overlay->hide();
    if (overlay->parentWidget() == m_window)
        overlay->setParent(nullptr);
    prune();
}

bool OverlayLayer::contains(const QWidget *overlay) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [overlay](const Entry &entry) { return entry.widget == overlay; });
}

QList<QWidget *> OverlayLayer::overlays() const {
    QList<QWidget *> widgets;
    for (const Entry &entry : m_entries) {
        if (entry.widget)
            widgets.append(entry.widget);
    }
    return widgets;
}

void OverlayLayer::restack() {
    prune();
    for (const Entry &entry : m_entries)
        entry.widget->raise();
}

void OverlayLayer::fitToWindow() {
    prune();
    for (const Entry &entry : m_entries)
        entry.widget->setGeometry(m_window->rect());
}

OverlayLayer *OverlayLayer::current() {
    auto &list = layers();
    list.removeAll(nullptr);
    return list.isEmpty() ? nullptr : list.last().data();
}

OverlayLayer *OverlayLayer::holding(const QWidget *overlay) {
    if (!overlay || !overlay->parentWidget())
        return nullptr;
    auto *layer = overlay->parentWidget()->findChild<OverlayLayer *>(QString(), Qt::FindDirectChildrenOnly);
    return layer && layer->contains(overlay) ? layer : nullptr;
}

void OverlayLayer::removeFromWindow(QWidget *overlay) {
    if (!overlay)
        return;
    if (OverlayLayer *layer = holding(overlay))
        layer->remove(overlay);
    else
        overlay->hide();
}

void OverlayLayer::prune() {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &entry) { return entry.widget.isNull(); }),
                    m_entries.end());
}
