#pragma once

#include <QString>

#include <functional>

class FilteredLineEdit;
class QLabel;
class QObject;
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
    // The licence photo row: the field that tells whether a photo is up, then "上传" ("uploadBtn") and
    // "预览" ("previewBtn"), whose clicks call upload and preview while context exists.
    static QWidget *photoRow(QVBoxLayout *rows, const QString &caption, QWidget *info, QLabel **captionOut,
                             QObject *context, const std::function<void()> &upload,
                             const std::function<void()> &preview);
    // The wide button that ends the form.
    static QPushButton *closingButton(QVBoxLayout *rows, const QString &text, const QString &objectName);
    static FilteredLineEdit *readOnlyField(const QString &objectName);
    static QPushButton *smallButton(const QString &text, const QString &objectName);
};
