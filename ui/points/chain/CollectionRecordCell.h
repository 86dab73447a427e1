#pragma once

#include "platform/screens/TableViewCell.h"
#include "ui/points/lists/PagedTableView.h"

#include <QJsonObject>

class QLabel;

// One collection of points from a chain store to its headquarters: the store (or, on the store's own list,
// the headquarters), the single-product and non-single-product points collected, who collected them and
// when. Long names wrap and push the lines below down.
class CollectionRecordCell : public TableViewCell {
    Q_OBJECT
public:
    enum class Side { Headquarters, Store };
    static const QString Identifier; // "cell1"

    explicit CollectionRecordCell(Side side, QWidget *parent = nullptr);
    // A cell showing one record at the width, as high as the record's row.
    CollectionRecordCell(const QJsonObject &record, Side side, int width, QWidget *parent = nullptr);

    void setRecord(const QJsonObject &record, int width);
    // The row's height for the record at the width: the wrapped name and points, the operator and time.
    static int rowHeight(const QJsonObject &record, Side side, int width);
    // The rows of a collection records list of that side.
    static PagedTableView::Rows rows(Side side);

    QLabel *nameLabel() const { return m_name; }
    QStringList values() const; // single-product, non-single-product, operator, time

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Layout;

    Side m_side;
    QLabel *m_name;
    QList<QLabel *> m_captions; // name, single-product, non-single-product, operator, time
    QList<QLabel *> m_values;   // single-product, non-single-product, operator, time
    int m_lineY = 0;
};
