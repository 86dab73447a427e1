#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

class PickerView;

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

private:
    int coveredHeight() const;

    QList<QPointer<PickerView>> m_pickers;
};
