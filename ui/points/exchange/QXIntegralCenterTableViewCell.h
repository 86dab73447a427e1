#pragma once

#include <QWidget>

class QLabel;

// A title and value row of the exchange centre, 25 points high.
class QXIntegralCenterTableViewCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 25;

    QXIntegralCenterTableViewCell(const QString &title, const QString &value, QWidget *parent = nullptr);

    QLabel *labelTitle() const { return m_title; }
    QLabel *labelValue() const { return m_value; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_value;
};
