#pragma once

#include <QString>

class FilteredLineEdit;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The long forms of the terminal screens: a scroll view (dragged like a finger drags it) over a content
// view of caption-and-field rows.
class ProfileForm {
public:
    // The scroll view fills host; rows go into the returned content's layout.
    static QScrollArea *scrollView(QWidget *host, QWidget **content, QVBoxLayout **rows);
    // A row with a starred or plain caption; the caption label is returned through captionOut.
    static QWidget *row(QVBoxLayout *rows, const QString &caption, QWidget *field,
                        QLabel **captionOut = nullptr, QWidget *trailing = nullptr);
    static FilteredLineEdit *readOnlyField(const QString &objectName);
    static QPushButton *smallButton(const QString &text, const QString &objectName);
};
