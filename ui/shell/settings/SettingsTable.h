#pragma once

#include <QList>
#include <QScrollArea>

class QVBoxLayout;

// The static table of a settings screen: rows of 44 pt with a title and an optional accessory (a switch, a
// label) or a disclosure mark, full-width separators, then a footer. A tap or click on a row that is not a
// drag reports the row; a mouse drag or the wheel scrolls the table.
class SettingsTable : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int RowHeight = 44;

    explicit SettingsTable(QWidget *parent = nullptr);

    // The row's view (its index is the number of rows before it).
    QWidget *addRow(const QString &title, QWidget *accessory = nullptr, bool disclosure = false);
    int numberOfRows() const { return int(m_rows.size()); }
    QWidget *rowView(int row) const { return m_rows.value(row); }

    void setFooterView(QWidget *footer);
    // The scrolled content is the table's width by this height.
    void setContentHeight(int height);

    // What a tap on the row does.
    void selectRow(int row);

signals:
    void didSelectRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_content;
    QVBoxLayout *m_layout;
    QList<QWidget *> m_rows;
    QWidget *m_footer = nullptr;
    int m_pressY = 0;
    int m_pressScroll = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};
