#include "platform/overlays/OverlayLayer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace {
// Every window makes its layer once, so the newest living layer is the newest window's.
QList<QPointer<OverlayLayer>> &layers() {
    static QList<QPointer<OverlayLayer>> list;
    return list;
}

bool isEditableText(const QWidget *widget) {
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    return false;
}
} // namespace

OverlayLayer::OverlayLayer(QWidget *window)
    : QObject(window)
    , m_window(window) {
    layers().append(this);
    connect(qApp, &QApplication::focusChanged, this, &OverlayLayer::onFocusChanged);
}

OverlayLayer::~OverlayLayer() {
    layers().removeAll(this);
}

void OverlayLayer::add(QWidget *overlay, Level level) {
    if (!overlay)
        return;
    prune();
    Entry entry{overlay, level, {}, {}};
    const auto existing = std::find_if(m_entries.begin(), m_entries.end(),
                                       [overlay](const Entry &other) { return other.widget == overlay; });
    if (existing != m_entries.end()) {
        entry = *existing;
        entry.level = level;
        m_entries.erase(existing);
    } else {
        rememberFocusBefore(entry);
    }
    // Stable by level: the new one goes on top of its own level.
    auto position = std::find_if(m_entries.begin(), m_entries.end(),
                                 [level](const Entry &other) { return other.level > level; });
    m_entries.insert(position, entry);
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

void OverlayLayer::rememberFocusBefore(Entry &entry) const {
    QWidget *focus = QApplication::focusWidget();
    if (!focus) {
        entry.editedBefore = m_lastEdited;
        return;
    }
    if (focus->window() != m_window)
        return;
    // The focus is in another overlay: this one returns it to where that one would.
    for (const Entry &other : m_entries) {
        if (other.widget && (other.widget == focus || other.widget->isAncestorOf(focus))) {
            entry.focusBefore = other.focusBefore;
            entry.editedBefore = other.editedBefore;
            return;
        }
    }
    entry.focusBefore = focus;
}

void OverlayLayer::giveFocusBack(const Entry &entry) {
    QWidget *focus = QApplication::focusWidget();
    const bool focusInOverlay =
        entry.widget && focus && (entry.widget == focus || entry.widget->isAncestorOf(focus));
    // An overlay that does not hold the focus (a HUD under an alert's focus) leaves it where it is.
    if (focus && !focusInOverlay)
        return;
    // Only an overlay that took the keys (an alert, not the HUD) hands them back to the ended edit.
    QWidget *before = entry.focusBefore ? entry.focusBefore : (focusInOverlay ? entry.editedBefore : nullptr);
    if (before && before->isVisible() && before->isEnabled() && before->window() == m_window) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nowhere to return to: no widget gets it, rather than the next one in the window's chain.
    if (focus)
        focus->clearFocus();
}

bool OverlayLayer::isInOverlay(const QWidget *widget) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [widget](const Entry &entry) {
        return entry.widget && (entry.widget == widget || entry.widget->isAncestorOf(widget));
    });
}

void OverlayLayer::onFocusChanged(QWidget *old, QWidget *now) {
    if (now) {
        // Any other widget of the window that takes the focus is where the keys go back to from now on.
        if (now->window() == m_window && !isInOverlay(now))
            m_lastEdited = nullptr;
        return;
    }
    if (old && old->window() == m_window && !isInOverlay(old) && isEditableText(old))
        m_lastEdited = old;
}

void OverlayLayer::prune() {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &entry) { return entry.widget.isNull(); }),
                    m_entries.end());
}
