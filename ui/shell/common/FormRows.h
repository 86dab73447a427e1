#pragma once

#include <QString>

class FilteredLineEdit;
class QAbstractButton;
class QColor;
class QSize;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The building blocks of the account forms: a white row with a caption and a field, and the wide button
// that sends a form.
class FormRows {
public:
    static FilteredLineEdit *field(const QString &objectName, int tag, const QString &placeholder = {});
    static QLabel *caption(const QString &text, int width = 90);
    // trailing (a code button, for instance) sits after the field.
    static QWidget *row(QLabel *caption, QWidget *field, QWidget *trailing = nullptr);
    static QPushButton *primaryButton(const QString &text, const QString &objectName);
    // Turns a submit button off while its request runs (and on again): the busy HUD is shared, and another
    // reply or a timer may take it away, so the button itself refuses a second submit. A button that has the
    // focus lets it go first: Qt would otherwise hand it to the next field of the window, which may lie on a
    // screen under this one and would then take the keys meant for the alert that follows.
    static void setBusy(QAbstractButton *button, bool busy);
    // Enter in the form's last field (the last shown, enabled, editable line edit under form when the key
    // comes) presses the main button, as a click on it does; a button that is off or hidden takes nothing.
    // The field keeps the keys unless the button's action ends the editing. Called once the fields are made.
    static void submitOnEnter(QWidget *form, QAbstractButton *button);
    // The SMS-code button: flat, in the given colour, with the white label "获取验证码" over it (the
    // countdown rewrites the label and is given the button's colour as its ready colour).
    static QPushButton *codeButton(const QString &buttonName, const QString &labelName, const QSize &size,
                                   const QColor &colour, QLabel **label);

    // Shows text with its first character in red (a required field's "*"); the plain text stays readable
    // as the label's "plainText" property.
    static void setStarredText(QLabel *label, const QString &text);
    static QString plainText(const QLabel *label);

private:
    static QLineEdit *lastField(const QWidget *form);
};
