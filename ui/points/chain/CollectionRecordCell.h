#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;

// One collection of points from a chain store to its headquarters: the store (or, on the store's own list,
// the headquarters), the single-product and non-single-product points collected, who collected them and
// when. Long names wrap and push the lines below down.
class CollectionRecordCell : public QWidget {
    Q_OBJECT
public:
    enum class Side { Headquarters, Store };

    CollectionRecordCell(const QJsonObject &record, Side side, int width, QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QStringList values() const; // single-product, non-single-product, operator, time

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_name;
    QList<QLabel *> m_values;
    int m_lineY = 0;
};
