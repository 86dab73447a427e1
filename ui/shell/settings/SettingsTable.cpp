/*
 * A scroll area whose fixed-height content widget stacks rows, then the footer, then a stretch.
 * The table filters each row and its title label. A left press records the pointer's y and the
 * scroll value. Movement past DragThreshold turns the press into scrolling by hand. A release
 * without a drag that is still inside the row emits didSelectRow with that row's index in m_rows.
 */
#include "SettingsTable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int DragThreshold = 8;
} // namespace

SettingsTable::SettingsTable(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_layout(new QVBoxLayout(m_content)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width, while setContentHeight alone sets its height.
    setWidgetResizable(true);
    // Below the content the screen's own grey shows, not the viewport's.
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    m_content->setObjectName(QStringLiteral("settingsContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    m_content->setStyleSheet(QStringLiteral("#settingsContent { background: #efeff4; }"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch stays last: rows and footer are inserted at index m_rows.size(), which is before
    // it.
    m_layout->addStretch(1);
    setWidget(m_content);
}

QWidget *SettingsTable::addRow(const QString &title, QWidget *accessory, bool disclosure) {
    auto *row = new QWidget(m_content);
    // A numbered name lets the #settingsRowN selector style only this row, so the label and
    // accessory get neither the white background nor the border.
    row->setObjectName(QStringLiteral("settingsRow%1").arg(m_rows.size()));
    row->setFixedHeight(RowHeight);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#%1 { background: white; border-bottom: 1px solid #d9d9d9; }")
                           .arg(row->objectName()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(15, 0, 15, 0);
    auto *label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 16px; color: black;"));
    layout->addWidget(label);
    layout->addStretch(1);
    if (accessory) {
        accessory->setParent(row);
        layout->addWidget(accessory);
    }
    if (disclosure) {
        auto *mark = new QLabel(QStringLiteral("›"), row);
        mark->setStyleSheet(QStringLiteral("font-size: 22px; color: #c7c7cc;"));
        layout->addWidget(mark);
    }
    // The label is filtered too because presses over it reach the label first; the accessory is
    // not filtered, so its own clicks reach it.
    row->installEventFilter(this);
    label->installEventFilter(this);
    // Inserting at the count of earlier rows keeps a row added after setFooterView above the
    // footer.
    m_layout->insertWidget(int(m_rows.size()), row);
    m_rows.append(row);
    return row;
}

void SettingsTable::setFooterView(QWidget *footer) {
    // deleteLater rather than delete, since the old footer may still be handling an event.
    if (m_footer)
        m_footer->deleteLater();
    m_footer = footer;
    footer->setParent(m_content);
    m_layout->insertWidget(int(m_rows.size()), footer);
}

void SettingsTable::setContentHeight(int height) {
    m_content->setFixedHeight(height);
}

void SettingsTable::selectRow(int row) {
    // Out-of-range indexes are ignored.
    if (row >= 0 && row < m_rows.size())
        emit didSelectRow(row);
}

bool SettingsTable::eventFilter(QObject *watched, QEvent *event) {
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *row = widget;
    // Climbs from the watched widget to the row holding it; anything under no row goes to the base
    // filter.
    while (row && !m_rows.contains(row))
        row = row->parentWidget();
    if (!row)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressed = true;
        m_dragging = false;
        m_pressY = int(mouse->globalPosition().y());
        // Only y is kept, as the table scrolls vertically only.
        m_pressScroll = verticalScrollBar()->value();
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            break;
        const int dy = int(static_cast<QMouseEvent *>(event)->globalPosition().y()) - m_pressY;
        // Once set, dragging lasts for the rest of the press. Pressed at scroll 100 with the
        // pointer moved up 30: dy is -30 and the value becomes 130.
        if (qAbs(dy) > DragThreshold)
            m_dragging = true;
        if (m_dragging)
            verticalScrollBar()->setValue(m_pressScroll - dy);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed)
            break;
        m_pressed = false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Sliding off the row before release cancels the selection.
        if (!m_dragging && row->rect().contains(row->mapFromGlobal(mouse->globalPosition().toPoint())))
            selectRow(int(m_rows.indexOf(row)));
        return true;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}
