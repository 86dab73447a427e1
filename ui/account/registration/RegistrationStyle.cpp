/*
 * Builds the widgets and style sheets the registration forms share: captions with a red first
 * character, the red submit button, the SMS code button and its row, and the terms checkbox with
 * its link. The factories return unparented widgets and layouts for the caller to place.
 * setRequiredCaption and setCheckbox can be called again later to change a caption or the checkbox
 * state.
 */
#include "RegistrationStyle.h"

#include "ui/shell/common/FormRows.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace RegistrationStyle {

void setRequiredCaption(QLabel *label, const QString &text) {
    // The plain text is kept in the captionText property, since the label itself holds HTML. An
    // empty text clears the label. Otherwise the first character turns red and the rest stays
    // plain, both HTML-escaped, so "* 密码:" becomes a red "*" followed by " 密码:".
    label->setProperty("captionText", text);
    if (text.isEmpty()) {
        label->clear();
        return;
    }
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"color:#ff0000\">%1</span>%2")
                       .arg(text.left(1).toHtmlEscaped(), text.mid(1).toHtmlEscaped()));
}

QLabel *requiredCaption(const QString &text) {
    auto *label = new QLabel;
    setRequiredCaption(label, text);
    return label;
}

void styleSubmitButton(QPushButton *button) {
    button->setMinimumHeight(42);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(225,64,64); color: white; font-size: 17px; border: none; "
        "border-radius: 4px; } QPushButton:pressed { background: rgb(190,50,50); } "
        "QPushButton:disabled { background: #cccccc; }"));
}

QPushButton *submitButton(const QString &text, const QString &objectName) {
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    styleSubmitButton(button);
    return button;
}

QString formStyleSheet() {
    return QStringLiteral("QLabel { color: #333333; font-size: 14px; } "
                          "QLineEdit { border: 1px solid #dddddd; border-radius: 3px; padding: 4px 6px; "
                          "background: white; font-size: 14px; min-height: 24px; }");
}

// label is an out parameter: FormRows::codeButton stores through it the label that shows the
// button's text, and callers later hand that label to the countdown.
QPushButton *codeButton(QLabel *&label) {
    return FormRows::codeButton(QStringLiteral("codeBtn"), QStringLiteral("codeLabel"), QSize(120, 34),
                                QColor(224, 64, 64), &label);
}

QWidget *codeRow(QWidget *field, QPushButton *codeButton) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(codeButton);
    return row;
}

// The checkbox draws only its icon; setCheckbox also stores the image name in the imageName
// property, so the current state can be read back from the button.
QPushButton *checkboxButton(bool accepted) {
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("clauseBtn"));
    button->setFixedSize(22, 22);
    button->setFlat(true);
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    setCheckbox(button, accepted);
    return button;
}

void setCheckbox(QPushButton *button, bool accepted) {
    const QString image = accepted ? QStringLiteral("checkbox_pre.png") : QStringLiteral("checkbox_nor.png");
    button->setIcon(QIcon(QStringLiteral(":/images/registration/") + image));
    button->setProperty("imageName", image);
}

QPushButton *clauseLinkButton() {
    auto *link = new QPushButton(QStringLiteral("《用户条款》"));
    link->setObjectName(QStringLiteral("clauseLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        QStringLiteral("QPushButton { color: rgb(40,110,220); border: none; font-size: 14px; }"));
    return link;
}

// The row is returned without a parent; the caller adds it to its own layout.
QHBoxLayout *clauseRow(QPushButton *checkbox, QPushButton *link) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 8);
    row->addWidget(checkbox);
    row->addWidget(new QLabel(QStringLiteral("我已阅读并同意")));
    row->addWidget(link);
    row->addStretch(1);
    return row;
}

} // namespace RegistrationStyle
