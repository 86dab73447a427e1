#pragma once

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QListWidget;

// A one-column picker that takes the keyboard's place for the text fields it is attached to: when one of
// them takes the focus the picker shows along the bottom of the window, above the keyboard toolbar, and the
// field takes its text only from the picker's choices (its own typing is refused by the field's rule).
// A row is chosen by a click or tap, by the wheel and arrow keys followed by Enter, or by pickRow(). A choice
// closes the picker and the field stays edited: a click on the field, Up or Down opens the picker again.
class PickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int PickerHeight = 216;

    explicit PickerView(QWidget *parent = nullptr);

    void setTitles(const QStringList &titles); // reloads the rows
    QStringList titles() const { return m_titles; }
    int numberOfRows() const { return int(m_titles.size()); }

    void selectRow(int row); // shows the row as selected, without choosing it
    int selectedRow() const;

    // As a user's choice: selects the row and reports it.
    bool pickRow(int row);

    void attachTo(QLineEdit *field);
    QLineEdit *activeField() const { return m_active; } // the field being edited, its picker open or not

    // Space the picker and the keyboard toolbar cover at the bottom of the window while it shows.
    int coveredHeight() const;

signals:
    void didSelectRow(int row);
    void shown(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(); // for the field being edited
    void hidePicker();
    void place();

    QListWidget *m_list;
    QStringList m_titles;
    QList<QPointer<QLineEdit>> m_fields;
    QPointer<QLineEdit> m_active;
};
