#include "platform/overlays/OverlayLayer.h"

#include <QApplication>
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
    QPointer<QWidget> focusBefore;
    const auto existing = std::find_if(m_entries.begin(), m_entries.end(),
                                       [overlay](const Entry &entry) { return entry.widget == overlay; });
    if (existing != m_entries.end()) {
        focusBefore = existing->focusBefore;
        m_entries.erase(existing);
    } else {
        focusBefore = focusOutsideOverlays();
    }
    // Stable by level: the new one goes on top of its own level.
    auto position = std::find_if(m_entries.begin(), m_entries.end(),
                                 [level](const Entry &entry) { return entry.level > level; });
    m_entries.insert(position, Entry{overlay, level, focusBefore});
    if (overlay->parentWidget() != m_window)
        overlay->setParent(m_window);
    overlay->setGeometry(m_window->rect());
    overlay->show();
    restack();
}

void OverlayLayer::remove(QWidget *overlay) {
    if (!overlay)
        return;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [overlay](const Entry &entry) { return entry.widget == overlay; });
    if (found != m_entries.end()) {
        const Entry entry = *found;
        m_entries.erase(found);
        giveFocusBack(entry);
    }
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

bool OverlayLayer::hasOverlayBelow(Level level) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [level](const Entry &entry) { return entry.widget && entry.level < level; });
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

QPointer<QWidget> OverlayLayer::focusOutsideOverlays() const {
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != m_window)
        return nullptr;
    // The focus is in another overlay: this one returns it to where that one would.
    for (const Entry &entry : m_entries) {
        if (entry.widget && (entry.widget == focus || entry.widget->isAncestorOf(focus)))
            return entry.focusBefore;
    }
    return focus;
}

void OverlayLayer::giveFocusBack(const Entry &entry) {
    QWidget *focus = QApplication::focusWidget();
    const bool focusInOverlay =
        entry.widget && focus && (entry.widget == focus || entry.widget->isAncestorOf(focus));
    // An overlay that does not hold the focus (a HUD under an alert's focus) leaves it where it is.
    if (focus && !focusInOverlay)
        return;
    QWidget *before = entry.focusBefore;
    if (before && before->isVisible() && before->isEnabled() && before->window() == m_window) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nowhere to return to: no widget gets it, rather than the next one in the window's chain.
    if (focus)
        focus->clearFocus();
}

void OverlayLayer::prune() {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &entry) { return entry.widget.isNull(); }),
                    m_entries.end());
}
