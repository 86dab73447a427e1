#pragma once

#include <QString>

class FilteredLineEdit;
class QLabel;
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

    // Shows text with its first character in red (a required field's "*"); the plain text stays readable
    // as the label's "plainText" property.
    static void setStarredText(QLabel *label, const QString &text);
    static QString plainText(const QLabel *label);
};
