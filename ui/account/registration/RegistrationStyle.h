#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The look the registration screens share.
namespace RegistrationStyle {

// A caption whose first character (the "*" of a required field) shows in red.
void setRequiredCaption(QLabel *label, const QString &text);
QLabel *requiredCaption(const QString &text);
// The red full-width button of a form.
void styleSubmitButton(QPushButton *button);
QPushButton *submitButton(const QString &text, const QString &objectName);
QString formStyleSheet();

// The button that asks for an SMS code, with the label that shows its text (and the countdown).
QPushButton *codeButton(QLabel *&label);
// The code field with its code button after it.
QWidget *codeRow(QWidget *field, QPushButton *codeButton);
// The terms checkbox, showing "checkbox_pre.png" when accepted and "checkbox_nor.png" when not.
QPushButton *checkboxButton(bool accepted);
void setCheckbox(QPushButton *button, bool accepted);
// The link that opens the user terms.
QPushButton *clauseLinkButton();
// The terms checkbox, "我已阅读并同意" and the terms link, in one line.
QHBoxLayout *clauseRow(QPushButton *checkbox, QPushButton *link);

} // namespace RegistrationStyle
