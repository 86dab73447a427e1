#pragma once

#include "platform/screens/TableViewCell.h"

#include <QJsonObject>

class QLabel;

// One store of a chain headquarters: its name (wrapping, the row grows with it) and its available
// single-product and non-single-product points. A tap opens the store's details.
class ChainStoreCell : public TableViewCell {
    Q_OBJECT
public:
    static const QString Identifier; // "cell1"

    explicit ChainStoreCell(QWidget *parent = nullptr);
    // A cell showing one record at the width, as high as the record's row.
    ChainStoreCell(const QJsonObject &record, int width, QWidget *parent = nullptr);

    void setRecord(const QJsonObject &record, int width);
    // The row's height for the record at the width: the name's wrapped height and the two balance lines.
    static int rowHeight(const QJsonObject &record, int width);

    QLabel *nameLabel() const { return m_name; }
    QStringList values() const; // single-product, non-single-product

signals:
    void tapped(int row);

protected:
    void prepareForReuse() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_name;
    QLabel *m_nameCaption;
    QLabel *m_dpCaption;
    QLabel *m_dp;
    QLabel *m_baseCaption;
    QLabel *m_base;
    bool m_pressed = false;
};
