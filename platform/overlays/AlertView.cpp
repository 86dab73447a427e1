/*
 * Lays out a centred alert panel on an OverlayBackdrop. Changing the title, message, style,
 * buttons or text field while the alert is visible rebuilds the whole panel. Button taps, Enter,
 * Esc and direct calls all reach pressButton, which emits clicked, runs the click callback, then
 * the will-dismiss callback, then dismisses and emits dismissed. Each step is skipped once the
 * alert has been deleted. A process-wide list records show order for visibleAlerts and topVisible,
 * and the text field survives each rebuild by being detached first.
 */
#include "platform/overlays/AlertView.h"

#include "platform/overlays/OverlayBackdrop.h"
#include "platform/overlays/OverlayLayer.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int PanelWidth = 270;

// Entries go null when an alert is destroyed; the order is show order, bottom to top.
QList<QPointer<AlertView>> &shownAlerts() {
    static QList<QPointer<AlertView>> list;
    return list;
}

QPushButton *makeButton(const QString &title, bool bold, QWidget *parent) {
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(44);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-top: 1px solid #dcdcdc; color: #007aff;"
                       " font-size: 17px; %1 background: transparent; }"
                       "QPushButton:pressed { background: #e6e6e6; }")
            .arg(bold ? QStringLiteral("font-weight: bold;") : QString()));
    return button;
}
// Texts from the back end can be of any length: past the limit they are cut and end in "…".
QString bounded(const QString &text) {
    if (text.size() <= AlertView::MaxTextLength)
        return text;
    // One unit is kept back for the ellipsis. Example: a 1005-unit text keeps 999 units and adds
    // "…", giving 1000.
    qsizetype keep = AlertView::MaxTextLength - 1;
    // A high surrogate at the cut would lose its low half, so it is dropped too: 998 units plus
    // "…", 999 in all.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}
} // namespace

// Example: cancel "Cancel" with others {"Delete"} gives [Cancel, Delete] and cancel index 0.
// Without a cancel title, the others start at 0 and the cancel index stays -1. Button titles are
// not bounded.
AlertView::AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                     const QStringList &otherButtonTitles, QObject *parent)
    : QObject(parent)
    , m_title(bounded(title))
    , m_message(bounded(message)) {
    if (!cancelButtonTitle.isEmpty()) {
        m_buttons.append(cancelButtonTitle);
        m_cancelIndex = 0;
    }
    m_buttons.append(otherButtonTitles);
}

// The field is deleted on its own because it may have no parent: made before any show, or
// detached. When it sits in the panel, deleting the view destroys it first and the QPointer turns
// null.
AlertView::~AlertView() {
    shownAlerts().removeAll(this);
    delete m_view;
    delete m_textField;
}

void AlertView::setTitle(const QString &title) {
    m_title = bounded(title);
    if (m_visible)
        build();
}

void AlertView::setMessage(const QString &message) {
    m_message = bounded(message);
    if (m_visible)
        build();
}

int AlertView::addButton(const QString &title) {
    m_buttons.append(title);
    if (m_visible)
        build();
    // The new button always goes last, so its index is the old count.
    return int(m_buttons.size()) - 1;
}

void AlertView::setCallback(Callback clicked, QObject *context) {
    m_clicked = std::move(clicked);
    m_clickedContext = context;
    // The flag tells "no context given" apart from "context destroyed"; the QPointer alone cannot.
    m_hasClickedContext = context != nullptr;
}

void AlertView::setWillDismissCallback(Callback willDismiss, QObject *context) {
    m_willDismiss = std::move(willDismiss);
    m_willDismissContext = context;
    m_hasWillDismissContext = context != nullptr;
}

void AlertView::setStyle(Style style) {
    m_style = style;
    if (m_visible)
        build();
}

QLineEdit *AlertView::textField() {
    if (!m_textField) {
        // The field is made without a parent; build places it in the panel and the destructor
        // deletes it.
        m_textField = new QLineEdit;
        m_textField->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    return m_textField;
}

void AlertView::setTextField(QLineEdit *field) {
    // Passing the current field is a no-op, so it is not deleted; any other value deletes the old
    // field.
    if (m_textField == field)
        return;
    delete m_textField;
    m_textField = field;
    if (m_visible)
        build();
}

void AlertView::show() {
    // build runs on every show, so changes made while the alert was hidden appear.
    build();
    m_visible = true;
    shownAlerts().removeAll(this);
    shownAlerts().append(this);
    if (OverlayLayer *layer = OverlayLayer::current()) {
        layer->add(m_view, OverlayLayer::Alert);
    } else {
        m_view->resize(375, 667);
        m_view->show();
    }
    // In the input style, typing goes to the field; otherwise the backdrop takes focus so its
    // event filter sees the keys.
    if (m_style == Style::PlainTextInput && m_textField)
        m_textField->setFocus();
    else
        m_view->setFocus();
}

// Examples: [Cancel, OK] gives 1; [Cancel] alone gives 0; no buttons at all gives -1.
int AlertView::defaultButtonIndex() const {
    for (int index = 0; index < m_buttons.size(); ++index) {
        if (index != m_cancelIndex)
            return index;
    }
    return m_cancelIndex;
}

int AlertView::escapeButtonIndex() const {
    if (m_cancelIndex >= 0)
        return m_cancelIndex;
    return int(m_buttons.indexOf(QStringLiteral("取消")));
}

bool AlertView::eventFilter(QObject *watched, QEvent *event) {
    // Keys reach the backdrop from the focused field too: a line edit passes Enter and Esc on.
    if (watched != m_view || event->type() != QEvent::KeyPress || !m_visible)
        return false;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no buttons the index is -1 and pressButton ignores it, but the key is still
        // consumed.
        pressButton(defaultButtonIndex());
        return true;
    case Qt::Key_Escape:
        if (escapeButtonIndex() < 0)
            return false;
        pressButton(escapeButtonIndex());
        return true;
    default:
        return false;
    }
}

void AlertView::dismiss() {
    if (!m_visible)
        return;
    m_visible = false;
    shownAlerts().removeAll(this);
    // Focus is cleared only from a field placed in the panel; a field never laid out has no focus
    // to drop.
    if (m_textField && m_textField->parentWidget())
        m_textField->clearFocus();
    OverlayLayer::removeFromWindow(m_view);
    if (!parent())
        deleteLater();
}

QList<AlertView *> AlertView::visibleAlerts() {
    QList<AlertView *> alerts;
    for (const auto &alert : shownAlerts()) {
        if (alert && alert->isVisible())
            alerts.append(alert);
    }
    return alerts;
}

AlertView *AlertView::topVisible() {
    const QList<AlertView *> alerts = visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

bool AlertView::pressButton(int index) {
    if (!m_visible || index < 0 || index >= m_buttons.size())
        return false;
    // self turns null if a slot or callback deletes the alert; all later steps check it.
    QPointer<AlertView> self(this);
    emit clicked(index);
    if (self && m_clicked && (!m_hasClickedContext || m_clickedContext))
        m_clicked(this, index);
    if (self && m_willDismiss && (!m_hasWillDismissContext || m_willDismissContext))
        m_willDismiss(this, index);
    if (!self)
        return true;
    dismiss();
    // For a parentless alert, dismiss only schedules deletion, so self is still valid here and
    // dismissed is emitted.
    if (self)
        emit dismissed(index);
    return true;
}

bool AlertView::pressButton(const QString &title) {
    return pressButton(int(m_buttons.indexOf(title)));
}

void AlertView::build() {
    // The backdrop is made once; every later call tears down its contents and builds them again.
    if (!m_view) {
        m_view = new OverlayBackdrop;
        m_view->setObjectName(QStringLiteral("alertView"));
        m_view->setFocusPolicy(Qt::StrongFocus);
        m_view->installEventFilter(this);
    }
    // Detaching the field keeps it out of the qDeleteAll below, which destroys the old panel and
    // everything in it.
    if (m_textField)
        m_textField->setParent(nullptr);
    qDeleteAll(m_view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // The old layout has to go, because the backdrop would not take the new one while it still had
    // one.
    delete m_view->layout();

    auto *panel = new QFrame(m_view);
    panel->setObjectName(QStringLiteral("alertPanel"));
    panel->setFixedWidth(PanelWidth);
    panel->setStyleSheet(QStringLiteral("#alertPanel { background: #f7f7f7; border-radius: 12px; }"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(16, 20, 16, 20);
    texts->setSpacing(4);
    // Empty texts get no label. Plain-text format shows any markup in the texts literally.
    auto addLabel = [&](const QString &text, int pixelSize, bool bold, const char *name) {
        if (text.isEmpty())
            return;
        auto *label = new QLabel(text, panel);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        label->setFont(font);
        texts->addWidget(label);
    };
    addLabel(m_title, 17, true, "alertTitle");
    addLabel(m_message, 13, false, "alertMessage");
    if (m_style == Style::PlainTextInput) {
        QLineEdit *field = textField();
        field->setParent(panel);
        field->setMinimumHeight(28);
        texts->addSpacing(8);
        texts->addWidget(field);
    }
    column->addLayout(texts);

    // Two buttons side by side (cancel first), otherwise one above the other with cancel last.
    const bool sideBySide = m_buttons.size() == 2;
    QBoxLayout *buttons = sideBySide ? static_cast<QBoxLayout *>(new QHBoxLayout) : new QVBoxLayout;
    buttons->setSpacing(0);
    // Examples: [Cancel, OK] side by side gives order [0, 1]; [Cancel, A, B] stacked gives [1, 2,
    // 0]. Two buttons without a cancel button stay side by side in index order.
    QList<int> order;
    for (int index = 0; index < m_buttons.size(); ++index) {
        if (index != m_cancelIndex)
            order.append(index);
    }
    if (m_cancelIndex >= 0) {
        if (sideBySide)
            order.prepend(m_cancelIndex);
        else
            order.append(m_cancelIndex);
    }
    for (int index : order) {
        QPushButton *button = makeButton(m_buttons.at(index), index == m_cancelIndex, panel);
        // Each button carries its button index, not its position in the layout.
        button->setProperty("buttonIndex", index);
        connect(button, &QPushButton::clicked, this, [this, index] { pressButton(index); });
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    // A wrapped title or message needs the height its lines take at the panel's width; a centred panel
    // would otherwise get the height of its unwrapped size hint and clip them.
    panel->setFixedHeight(panel->heightForWidth(PanelWidth));

    // The stretches above and below centre the panel vertically.
    auto *centre = new QVBoxLayout(m_view);
    centre->addStretch();
    centre->addWidget(panel, 0, Qt::AlignHCenter);
    centre->addStretch();
}
