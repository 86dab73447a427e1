#pragma once

#include <QWidget>

class QLabel;

// One row of the exchange notice: a limit's name and its value, 25 points high.
class ConvertNoticeTableViewCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 25;

    ConvertNoticeTableViewCell(const QString &name, const QString &value, QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QLabel *valueLabel() const { return m_value; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_name;
    QLabel *m_value;
};
