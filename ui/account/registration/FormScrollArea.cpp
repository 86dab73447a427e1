/*
 * Builds the scrolling column that registration forms lay their rows in, and keeps the focused
 * field on screen. install creates the scroll area, its grey content widget and the column layout,
 * and the form registers its pickers with addPicker. When the focus moves to a field inside the
 * content, a zero-delay timer defers ensureFieldVisible until the pickers and the keyboard toolbar
 * have settled. coveredHeight then takes the tallest of these to shrink the visible band.
 */
#include "FormScrollArea.h"

#include "PickerView.h"

#include "platform/input/DragScroll.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

FormScrollArea::FormScrollArea(QWidget *parent)
    : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DragScroll::install(this, DragScroll::Press::AtOnce);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !widget() || !widget()->isAncestorOf(now))
            return;
        // The QPointer lets the deferred call skip a field destroyed in the meantime.
        QPointer<QWidget> field(now);
        // After the picker or the toolbar has taken its place.
        QTimer::singleShot(0, this, [this, field] {
            if (field && field->hasFocus())
                ensureFieldVisible(field);
        });
    });
}

// 216 + 60 = 276 pixels of bottom margin.
int FormScrollArea::bottomRoom() {
    return PickerView::PickerHeight + 60;
}

FormScrollArea *FormScrollArea::install(QWidget *host, QVBoxLayout **column, QWidget **content) {
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scrollView = new FormScrollArea;
    scrollView->setObjectName(QStringLiteral("scrollView"));
    outer->addWidget(scrollView);
    auto *bgView = new QWidget;
    bgView->setObjectName(QStringLiteral("bgView"));
    bgView->setStyleSheet(QStringLiteral("#bgView { background: #f2f2f2; }"));
    scrollView->setWidget(bgView);
    auto *layout = new QVBoxLayout(bgView);
    layout->setContentsMargins(16, 12, 16, bottomRoom());
    layout->setSpacing(6);
    *column = layout;
    if (content)
        *content = bgView;
    return scrollView;
}

void FormScrollArea::addRow(QVBoxLayout *column, QLabel *caption, QWidget *field) {
    column->addWidget(caption);
    column->addWidget(field);
    column->addSpacing(4);
}

void FormScrollArea::addPicker(PickerView *picker) {
    m_pickers << picker;
}

// Takes the largest value, not the sum, because a picker already sits above the toolbar and its
// covered height includes it.
int FormScrollArea::coveredHeight() const {
    int covered = 0;
    for (const auto &picker : m_pickers) {
        if (picker && picker->isVisible())
            covered = qMax(covered, picker->coveredHeight());
    }
    QWidget *top = window();
    const auto toolbars =
        top->findChildren<QToolBar *>(QStringLiteral("keyboardToolbar"), Qt::FindDirectChildrenOnly);
    for (QToolBar *toolbar : toolbars) {
        if (toolbar->isVisible())
            covered = qMax(covered, top->height() - toolbar->y());
    }
    return covered;
}

void FormScrollArea::ensureFieldVisible(QWidget *field) {
    if (!widget() || !widget()->isAncestorOf(field))
        return;
    const int margin = 8;
    // The part of the viewport that nothing covers, in viewport coordinates.
    const int windowBottom = window()->height() - coveredHeight();
    const int viewportTop = viewport()->mapTo(window(), QPoint(0, 0)).y();
    // Takes the smaller of the viewport and the uncovered band below its top: a window 800 tall
    // with 276 covered and the viewport at y 60 with height 740 gives min(740, 464) = 464.
    const int visibleHeight = qMin(viewport()->height(), windowBottom - viewportTop);
    const QRect rect(field->mapTo(viewport(), QPoint(0, 0)), field->size());
    QScrollBar *bar = verticalScrollBar();
    // Scrolls just enough to put the field's bottom 8 px above the band's end, or its top 8 px
    // below the viewport top. A field already inside leaves the bar unchanged.
    if (rect.bottom() + margin > visibleHeight)
        bar->setValue(bar->value() + rect.bottom() + margin - visibleHeight);
    else if (rect.top() - margin < 0)
        bar->setValue(bar->value() + rect.top() - margin);
}
