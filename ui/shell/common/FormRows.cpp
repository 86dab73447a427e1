/*
 * Builds the widgets of the account forms and wires their behaviour. field, caption and row
 * compose a white form row, while primaryButton and codeButton make the styled buttons.
 * submitOnEnter links each line edit's Enter to the main button, using lastField to decide which
 * field may submit. setStarredText and plainText keep a label's rich rendering apart from its
 * plain text. The builders return parentless widgets that the caller places into a layout; the
 * code button's label is the one widget created already parented, to its button.
 */
#include "FormRows.h"

#include "platform/input/FilteredLineEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FilteredLineEdit *FormRows::field(const QString &objectName, int tag, const QString &placeholder) {
    auto *field = new FilteredLineEdit;
    field->setObjectName(objectName);
    // The number is kept as the dynamic property "tag" so that screens can read it back from the
    // field.
    field->setProperty("tag", tag);
    field->setFrame(false);
    field->setMinimumHeight(44);
    field->setPlaceholderText(placeholder);
    field->setStyleSheet(QStringLiteral("font-size: 15px; background: transparent;"));
    return field;
}

void FormRows::setBusy(QAbstractButton *button, bool busy) {
    if (busy && button->hasFocus())
        button->clearFocus();
    button->setEnabled(!busy);
}

void FormRows::submitOnEnter(QWidget *form, QAbstractButton *button) {
    // Only line edits that exist at this moment are connected, and each connection uses the button
    // as context, so it is dropped when the button is destroyed.
    for (QLineEdit *field : form->findChildren<QLineEdit *>()) {
        QObject::connect(field, &QLineEdit::returnPressed, button, [form, field, button] {
            // lastField is worked out again on every Enter, so hiding or disabling a later field
            // makes an earlier one the submitting field.
            if (field != lastField(form) || !button->isEnabled() || !button->isVisible())
                return;
            button->click();
        });
    }
}

QLineEdit *FormRows::lastField(const QWidget *form) {
    const QList<QLineEdit *> fields = form->findChildren<QLineEdit *>();
    // The scan runs from the back of findChildren's order and returns the first field that
    // qualifies; with no qualifying field it returns null, and then Enter submits nothing.
    for (auto it = fields.crbegin(); it != fields.crend(); ++it) {
        QLineEdit *field = *it;
        if (field->isVisible() && field->isEnabled() && !field->isReadOnly() &&
            field->focusPolicy() != Qt::NoFocus)
            return field;
    }
    return nullptr;
}

QLabel *FormRows::caption(const QString &text, int width) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    // A fixed width lines up the fields of all rows, and word wrap lets a longer caption take two
    // lines instead of being cut off.
    label->setFixedWidth(width);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
    return label;
}

QWidget *FormRows::row(QLabel *caption, QWidget *field, QWidget *trailing) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("formRow"));
    // Without WA_StyledBackground a plain QWidget would not paint the #formRow background and
    // border from the style sheet.
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#formRow { background: white; border-bottom: 1px solid #e5e5e5; }"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 12, 0);
    if (caption)
        layout->addWidget(caption);
    // A stretch of 1 gives the field all the width that the caption and trailing widget leave
    // free.
    layout->addWidget(field, 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

QPushButton *FormRows::codeButton(const QString &buttonName, const QString &labelName, const QSize &size,
                                  const QColor &colour, QLabel **label) {
    auto *button = new QPushButton;
    button->setObjectName(buttonName);
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    // Flat: the raised look pales the colour under the white text.
    button->setFlat(true);
    // No focus from a click: the countdown disables the button at once, and a focused button would hand the
    // focus on to the next field, where the code would then be typed.
    button->setFocusPolicy(Qt::TabFocus);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
    *label = new QLabel(QStringLiteral("获取验证码"), button);
    (*label)->setObjectName(labelName);
    (*label)->setAlignment(Qt::AlignCenter);
    (*label)->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
    (*label)->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layout centres the label over the whole button, and the label's
    // WA_TransparentForMouseEvents lets clicks on the text reach the button.
    auto *labelLayout = new QHBoxLayout(button);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addWidget(*label);
    return button;
}

QPushButton *FormRows::primaryButton(const QString &text, const QString &objectName) {
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(225,64,64); color: white; font-size: 17px; border: none; "
        "border-radius: 4px; } QPushButton:pressed { background: rgb(190,50,50); } "
        "QPushButton:disabled { background: rgb(200,200,200); }"));
    return button;
}

void FormRows::setStarredText(QLabel *label, const QString &text) {
    // The property is stored before the empty check, so plainText reads back an empty string
    // rather than an earlier value.
    label->setProperty("plainText", text);
    if (text.isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(QString());
        return;
    }
    label->setTextFormat(Qt::RichText);
    // Both parts are HTML-escaped because the label is in rich-text mode: "* 名称" shows "*" in red
    // followed by " 名称" in the normal colour.
    label->setText(QStringLiteral("<span style=\"color:red\">%1</span>%2")
                       .arg(text.left(1).toHtmlEscaped(), text.mid(1).toHtmlEscaped()));
}

QString FormRows::plainText(const QLabel *label) {
    const QVariant stored = label->property("plainText");
    // A label never passed through setStarredText has no such property, so its displayed text is
    // returned.
    return stored.isValid() ? stored.toString() : label->text();
}
