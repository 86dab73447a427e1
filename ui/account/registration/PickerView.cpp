/*
 * Provides a list picker that stands in for the keyboard on the line edits attached to it,
 * watching each one through an event filter. Focus entering a field makes it active and opens the
 * picker, and focus leaving the active field hides it. Arrow keys and Enter on the active field
 * move through and choose rows. Opening reparents the picker to the field's window and places it
 * along the bottom above any visible keyboard toolbar. A choice emits didSelectRow and hides the
 * picker while the field keeps focus.
 */
#include "PickerView.h"

#include "platform/input/DragScroll.h"
#include "platform/input/KeyboardManager.h"
#include "platform/overlays/OverlayLayer.h"
#include "platform/screens/PhoneWindow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

PickerView::PickerView(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this)) {
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("pickerView"));
    // It stands where the keyboard would: choosing a row goes on editing the field.
    KeyboardManager::markAsKeyboardArea(this);
    setStyleSheet(QStringLiteral("PickerView { background: #d1d5db; }"));
    // With NoFocus, a tap on the list does not take focus from the field, so the field gets no
    // FocusOut that would close the picker.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    DragScroll::install(m_list);
    m_list->setStyleSheet(
        QStringLiteral("QListWidget { background: #f7f7f7; border: none; font-size: 18px; color: #333333; } "
                       "QListWidget::item { min-height: 36px; } "
                       "QListWidget::item:selected { background: #e6e6e6; color: #000000; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pickRow(m_list->row(item)); });
    hide();
}

void PickerView::setTitles(const QStringList &titles) {
    m_titles = titles;
    m_list->clear();
    for (const QString &title : titles) {
        auto *item = new QListWidgetItem(title, m_list);
        item->setTextAlignment(Qt::AlignCenter);
    }
    // After a reload the prompt row 0 is selected; with no rows, selectRow ignores the call and
    // nothing is selected.
    selectRow(0);
}

void PickerView::selectRow(int row) {
    if (row < 0 || row >= m_list->count())
        return;
    m_list->setCurrentRow(row);
    m_list->scrollToItem(m_list->item(row), QAbstractItemView::PositionAtCenter);
}

int PickerView::selectedRow() const {
    return m_list->currentRow();
}

// Returns false and emits nothing for an out-of-range row, such as the -1 that currentRow gives
// when no row is current.
bool PickerView::pickRow(int row) {
    if (row < 0 || row >= m_list->count())
        return false;
    selectRow(row);
    emit didSelectRow(row);
    // A choice closes the picker, which no longer covers what lies under it; its field keeps the focus.
    hide();
    return true;
}

void PickerView::attachTo(QLineEdit *field) {
    m_fields << field;
    // The filter works from the watched object itself; m_fields is only appended to.
    field->installEventFilter(this);
}

bool PickerView::eventFilter(QObject *watched, QEvent *event) {
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_active = field;
        open();
        emit shown(field);
        break;
    case QEvent::FocusOut:
        if (field == m_active)
            hidePicker();
        break;
    case QEvent::MouseButtonPress:
        // The field edited, its picker closed by a choice: a click on it opens the picker again.
        if (field == m_active && !isVisible())
            open();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (field != m_active)
            break;
        // Returning true consumes the arrows so the field's cursor does not move. qBound stops at
        // the ends: with 5 rows, Down from 4 stays at 4.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (!isVisible())
                open();
            else
                selectRow(qBound(0, selectedRow() + (key == Qt::Key_Up ? -1 : 1), numberOfRows() - 1));
            return true;
        }
        // Enter is consumed only while the picker shows; when the picker is hidden, the key
        // reaches the field.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isVisible()) {
            pickRow(selectedRow());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void PickerView::open() {
    QWidget *window = m_active->window();
    // Reparenting to the top-level window lets the picker span the window's full width over the
    // form.
    if (parentWidget() != window)
        setParent(window);
    place();
    show();
    raise();
    if (auto *phone = qobject_cast<PhoneWindow *>(window))
        phone->overlayLayer()->restack();
    // The keyboard toolbar is placed once the focus change is complete: sit above it.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            place();
    });
}

void PickerView::hidePicker() {
    // Clearing m_active means a click on the field no longer reopens the picker until the next
    // FocusIn.
    m_active = nullptr;
    hide();
}

int PickerView::coveredHeight() const {
    // Measured from the picker's top to the window bottom, so the toolbar under it is included.
    return isVisible() ? parentWidget()->height() - y() : 0;
}

// Does nothing without a parent. The bottom edge is the top of the highest visible toolbar, or
// else the window bottom: a window 800 tall with a toolbar at y 756 gives y = 756 - 216 = 540.
void PickerView::place() {
    QWidget *window = parentWidget();
    if (!window)
        return;
    int bottom = window->height();
    const auto toolbars =
        window->findChildren<QToolBar *>(QStringLiteral("keyboardToolbar"), Qt::FindDirectChildrenOnly);
    for (QToolBar *toolbar : toolbars) {
        if (toolbar->isVisible())
            bottom = qMin(bottom, toolbar->y());
    }
    setGeometry(0, bottom - PickerHeight, window->width(), PickerHeight);
}
