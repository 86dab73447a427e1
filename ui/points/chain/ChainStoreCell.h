#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;

// One store of a chain headquarters: its name (wrapping, the row grows with it) and its available
// single-product and non-single-product points. A tap opens the store's details.
class ChainStoreCell : public QWidget {
    Q_OBJECT
public:
    ChainStoreCell(const QJsonObject &record, int row, int width, QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QStringList values() const; // single-product, non-single-product

signals:
    void tapped(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_name;
    QLabel *m_dp;
    QLabel *m_base;
    int m_row;
    bool m_pressed = false;
};
