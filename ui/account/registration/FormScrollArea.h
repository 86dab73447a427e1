#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

class PickerView;
class QLabel;
class QVBoxLayout;

// The scroll view of a long form: it does not bounce, its content keeps its own height, and the field that
// gets the focus is scrolled into view above whatever covers the bottom of the window (the keyboard
// toolbar, a picker).
class FormScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FormScrollArea(QWidget *parent = nullptr);

    void addPicker(PickerView *picker);
    void ensureFieldVisible(QWidget *field);

    // The room kept below the last field, so that the lowest field can scroll above a picker.
    static int bottomRoom();

    // Fills host with a form scroll view ("scrollView") over a grey content view ("bgView") laid out as a
    // column of rows, with that room below the last one. The column (and the content) come back through
    // the pointers.
    static FormScrollArea *install(QWidget *host, QVBoxLayout **column, QWidget **content = nullptr);
    // A caption over its field, and a little space below.
    static void addRow(QVBoxLayout *column, QLabel *caption, QWidget *field);

private:
    int coveredHeight() const;

    QList<QPointer<PickerView>> m_pickers;
};
