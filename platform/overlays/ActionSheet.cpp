/*
 * Builds a bottom-anchored action sheet on an OverlayBackdrop the first time it is shown and
 * records it in a process-wide list of shown sheets. Every button, a backdrop tap and Esc all go
 * through pressButton, which emits clicked, runs the callback and then dismisses. The constructor
 * fixes the button indices once. dismiss hands the view back to the OverlayLayer and schedules a
 * parentless sheet for deletion. The built view is kept, so a parented sheet reuses it on its next
 * show.
 */
#include "platform/overlays/ActionSheet.h"

#include "platform/overlays/OverlayBackdrop.h"
#include "platform/overlays/OverlayLayer.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// The list's order is show order, so its last living entry is the topmost sheet. The QPointer
// entries go null when a sheet is destroyed, and visibleSheets skips them.
QList<QPointer<ActionSheet>> &shownSheets() {
    static QList<QPointer<ActionSheet>> list;
    return list;
}

QPushButton *sheetButton(const QString &title, const QString &colour, bool bold, QWidget *parent) {
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(57);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-top: 1px solid #dcdcdc; color: %1;"
                       " font-size: 20px; %2 background: transparent; }"
                       "QPushButton:pressed { background: #e6e6e6; }")
            .arg(colour, bold ? QStringLiteral("font-weight: bold;") : QString()));
    return button;
}

QFrame *makeGroup(QWidget *parent) {
    auto *group = new QFrame(parent);
    group->setObjectName(QStringLiteral("sheetGroup"));
    group->setStyleSheet(QStringLiteral("#sheetGroup { background: #f9f9f9; border-radius: 13px; }"));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return group;
}
} // namespace

// Example: destructive "Delete", others {"Share","Copy"} and cancel "Cancel" give [Delete, Share,
// Copy, Cancel], with destructive index 0 and cancel index 3. Without a destructive title the
// other buttons start at 0.
ActionSheet::ActionSheet(const QString &title, const QString &cancelButtonTitle,
                         const QString &destructiveButtonTitle, const QStringList &otherButtonTitles,
                         QObject *parent)
    : QObject(parent)
    , m_title(title) {
    if (!destructiveButtonTitle.isEmpty()) {
        m_buttons.append(destructiveButtonTitle);
        m_destructiveIndex = 0;
    }
    m_buttons.append(otherButtonTitles);
    if (!cancelButtonTitle.isEmpty()) {
        m_buttons.append(cancelButtonTitle);
        m_cancelIndex = int(m_buttons.size()) - 1;
    }
}

// The sheet leaves the list first. m_view is a QPointer, so if its window has already destroyed
// the view, the delete does nothing.
ActionSheet::~ActionSheet() {
    shownSheets().removeAll(this);
    delete m_view;
}

void ActionSheet::setCallback(Callback clicked, QObject *context) {
    m_clicked = std::move(clicked);
    m_context = context;
    m_hasContext = context != nullptr;
}

// build returns at once after the first show. Removing the sheet before appending it moves a
// reshown sheet to the top. When there is no current layer, the view becomes its own 375×667
// window.
void ActionSheet::show() {
    build();
    m_visible = true;
    shownSheets().removeAll(this);
    shownSheets().append(this);
    if (OverlayLayer *layer = OverlayLayer::current()) {
        layer->add(m_view, OverlayLayer::Alert);
    } else {
        m_view->resize(375, 667);
        m_view->show();
    }
    m_view->setFocus();
}

bool ActionSheet::eventFilter(QObject *watched, QEvent *event) {
    // Only Esc is taken, and only while the sheet shows and has a cancel button; every other key
    // passes on.
    if (watched != m_view || event->type() != QEvent::KeyPress || !m_visible || m_cancelIndex < 0 ||
        static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
        return false;
    pressButton(m_cancelIndex);
    return true;
}

void ActionSheet::dismiss() {
    // A second call returns here, so a callback that already dismissed the sheet makes
    // pressButton's own dismiss do nothing.
    if (!m_visible)
        return;
    m_visible = false;
    shownSheets().removeAll(this);
    OverlayLayer::removeFromWindow(m_view);
    // A parented sheet stays alive with its built view, ready to be shown again.
    if (!parent())
        deleteLater();
}

QList<ActionSheet *> ActionSheet::visibleSheets() {
    QList<ActionSheet *> sheets;
    for (const auto &sheet : shownSheets()) {
        if (sheet && sheet->isVisible())
            sheets.append(sheet);
    }
    return sheets;
}

ActionSheet *ActionSheet::topVisible() {
    const QList<ActionSheet *> sheets = visibleSheets();
    return sheets.isEmpty() ? nullptr : sheets.last();
}

// self goes null if a clicked slot or the callback deletes the sheet; after that no member is
// touched, but true is still returned.
bool ActionSheet::pressButton(int index) {
    if (!m_visible || index < 0 || index >= m_buttons.size())
        return false;
    QPointer<ActionSheet> self(this);
    emit clicked(index);
    // A callback given a context is skipped once that context is destroyed; m_hasContext tells "no
    // context given" apart from "context gone".
    if (self && m_clicked && (!m_hasContext || m_context))
        m_clicked(this, index);
    if (self)
        dismiss();
    return true;
}

bool ActionSheet::pressButton(const QString &title) {
    // An unknown title gives -1, which the range check rejects; with duplicate titles the first
    // one wins.
    return pressButton(int(m_buttons.indexOf(title)));
}

void ActionSheet::build() {
    if (m_view)
        return;
    auto *backdrop = new OverlayBackdrop;
    backdrop->setObjectName(QStringLiteral("actionSheet"));
    backdrop->setFocusPolicy(Qt::StrongFocus);
    backdrop->installEventFilter(this);
    connect(backdrop, &OverlayBackdrop::tapped, this, [this] {
        if (m_cancelIndex >= 0)
            pressButton(m_cancelIndex);
    });
    m_view = backdrop;

    auto *column = new QVBoxLayout(backdrop);
    column->setContentsMargins(10, 0, 10, 10);
    column->setSpacing(8);
    // The stretch above the groups pushes them to the bottom of the backdrop.
    column->addStretch();

    QFrame *group = makeGroup(backdrop);
    if (!m_title.isEmpty()) {
        auto *title = new QLabel(m_title, group);
        title->setObjectName(QStringLiteral("sheetTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("color: #8f8f8f; font-size: 13px; padding: 14px;"));
        group->layout()->addWidget(title);
    }
    // The cancel button is left out of the main group here; it gets a group of its own below.
    for (int index = 0; index < m_buttons.size(); ++index) {
        if (index == m_cancelIndex)
            continue;
        const QString colour =
            index == m_destructiveIndex ? QStringLiteral("#ff3b30") : QStringLiteral("#007aff");
        QPushButton *button = sheetButton(m_buttons.at(index), colour, false, group);
        connect(button, &QPushButton::clicked, this, [this, index] { pressButton(index); });
        group->layout()->addWidget(button);
    }
    column->addWidget(group);

    if (m_cancelIndex >= 0) {
        QFrame *cancelGroup = makeGroup(backdrop);
        QPushButton *cancel =
            sheetButton(m_buttons.at(m_cancelIndex), QStringLiteral("#007aff"), true, cancelGroup);
        // The separator line is removed because the cancel button is the only button in its group.
        cancel->setStyleSheet(cancel->styleSheet().remove(QStringLiteral("border-top: 1px solid #dcdcdc;")));
        const int index = m_cancelIndex;
        connect(cancel, &QPushButton::clicked, this, [this, index] { pressButton(index); });
        cancelGroup->layout()->addWidget(cancel);
        column->addWidget(cancelGroup);
    }
}
