#pragma once

#include <QString>

class QLabel;
class QPushButton;

// The look the registration screens share.
namespace RegistrationStyle {

// A caption whose first character (the "*" of a required field) shows in red.
void setRequiredCaption(QLabel *label, const QString &text);
// The red full-width button of a form.
void styleSubmitButton(QPushButton *button);
QString formStyleSheet();

// The button that asks for an SMS code, with the label that shows its text (and the countdown).
QPushButton *codeButton(QLabel *&label);
// The terms checkbox, showing "checkbox_pre.png" when accepted and "checkbox_nor.png" when not.
QPushButton *checkboxButton(bool accepted);
void setCheckbox(QPushButton *button, bool accepted);
// The link that opens the user terms.
QPushButton *clauseLinkButton();

} // namespace RegistrationStyle
