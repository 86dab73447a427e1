/*
 * A table cell for one collection record, seen either from the headquarters, which shows the
 * store's name, or from a store, which shows the headquarters' name. Layout measures the wrapped
 * name and the two points values at a given width. rowHeight and setRecord both build a Layout, so
 * the row's height and the label positions come from one calculation. rows() packs the height, the
 * cell making and an estimate of 141 into a PagedTableView::Rows for one side.
 */
#include "CollectionRecordCell.h"

#include "ChainText.h"

#include <QLabel>
#include <QPainter>

const QString CollectionRecordCell::Identifier = QStringLiteral("cell1");

namespace {
// 14.5 is between whole pixels, so the name and its caption go through HalfPixelLabel.
constexpr qreal NamePixels = 14.5;
} // namespace

// Where the lines of a record go at a width: the name's height m, the two points values' heights o and a.
struct CollectionRecordCell::Layout {
    Layout(const QJsonObject &record, Side side, int width)
        : name(ChainText::value(record, side == Side::Headquarters ? "shopName" : "masterShopName"))
        , dp(QStringLiteral("%1分").arg(ChainText::value(record, "dpIntegral")))
        , base(QStringLiteral("%1分").arg(ChainText::value(record, "integral")))
        , m(ChainText::fittedHeight(name, width - 98, NamePixels, true))
        , o(std::max(20, ChainText::fittedHeight(dp, width - 152, 15)))
        , a(std::max(20, ChainText::fittedHeight(base, width - 164, 15))) {}

    // With m = 20 and o = a = 20, the operator line sits at 20 + 20 + 23 + 20 + 5 = 88, the time
    // at 113 and the separator at 137.
    int operatorY() const { return m + o + 23 + a + 5; }
    int timeY() const { return operatorY() + 25; }
    int lineY() const { return timeY() + 20 + 4; }

    QString name;
    QString dp;
    QString base;
    int m;
    int o;
    int a;
};

int CollectionRecordCell::rowHeight(const QJsonObject &record, Side side, int width) {
    // Two pixels below the separator close the row, so the example above gives a row of 139.
    return Layout(record, side, width).lineY() + 1 + 1;
}

PagedTableView::Rows CollectionRecordCell::rows(Side side) {
    PagedTableView::Rows rows;
    rows.identifier = Identifier;
    rows.height = [side](const QJsonValue &record, int width) {
        return rowHeight(record.toObject(), side, width);
    };
    rows.cell = [side](TableViewCell *reused, const QJsonValue &record, int, int width) -> TableViewCell * {
        // A reused cell keeps the side it was made with; setRecord never changes it.
        auto *cell = reused ? static_cast<CollectionRecordCell *>(reused) : new CollectionRecordCell(side);
        cell->setRecord(record.toObject(), width);
        return cell;
    };
    rows.estimatedHeight = 141;
    return rows;
}

CollectionRecordCell::CollectionRecordCell(Side side, QWidget *parent)
    : TableViewCell(Identifier, parent)
    , m_side(side) {
    setObjectName(Identifier);
    m_name = ChainText::nameLabel(QString(), QRect(), NamePixels, this);
    QLabel *nameCaption = ChainText::label(side == Side::Headquarters ? QStringLiteral("门店名称 :")
                                                                      : QStringLiteral("总店名称 :"),
                                           QRect(), NamePixels, this, true);
    nameCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // m_captions holds five labels (the name caption, then the four below it) and m_values holds
    // four, in the order setRecord positions them.
    m_captions << nameCaption;
    const QStringList captions{QStringLiteral("归集总部单品积分 :"), QStringLiteral("归集总部非单品积分 :"),
                               QStringLiteral("操作员 :"), QStringLiteral("操作时间 :")};
    for (const QString &caption : captions) {
        m_captions << ChainText::label(caption, QRect(), 14, this);
        m_values << ChainText::label(QString(), QRect(), 15, this);
    }
    // The first three values (both points values and the operator) are right-aligned and red; the
    // time stays left-aligned and is greyed below.
    for (int index = 0; index < 3; ++index) {
        m_values.at(index)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_values.at(index)->setStyleSheet(QStringLiteral("color: red; font-size: 15px;"));
    }
    // Only the two points values wrap, which matches the heights Layout measured for them.
    m_values.at(0)->setWordWrap(true);
    m_values.at(1)->setWordWrap(true);
    m_values.at(3)->setStyleSheet(QStringLiteral("color: rgb(85,85,85); font-size: 15px;"));
}

CollectionRecordCell::CollectionRecordCell(const QJsonObject &record, Side side, int width, QWidget *parent)
    : CollectionRecordCell(side, parent) {
    resize(width, rowHeight(record, side, width));
    setRecord(record, width);
}

void CollectionRecordCell::setRecord(const QJsonObject &record, int width) {
    const Layout layout(record, m_side, width);
    const int m = layout.m;
    m_name->setText(layout.name);
    m_name->setGeometry(90, 8, width - 98, m);
    m_captions.at(0)->setGeometry(8, 8, 90, m);
    m_captions.at(1)->setGeometry(8, m + 18, 140, layout.o);
    m_values.at(0)->setText(layout.dp);
    m_values.at(0)->setGeometry(134, m + 18, width - 152, layout.o);
    // The second points line starts after the first one's measured height o, so a wrapped first
    // value pushes it down.
    m_captions.at(2)->setGeometry(8, m + layout.o + 23, 160, layout.a);
    m_values.at(1)->setText(layout.base);
    m_values.at(1)->setGeometry(146, m + layout.o + 23, width - 164, layout.a);
    m_captions.at(3)->setGeometry(8, layout.operatorY(), 60, 20);
    m_values.at(2)->setText(ChainText::value(record, "operatorName"));
    m_values.at(2)->setGeometry(70, layout.operatorY(), width - 88, 20);
    m_captions.at(4)->setGeometry(8, layout.timeY(), 80, 20);
    m_values.at(3)->setText(ChainText::value(record, "operatorTimeMbile"));
    m_values.at(3)->setGeometry(80, layout.timeY(), width - 84, 20);
    // paintEvent draws the separator at this y rather than at the bottom edge, leaving the two
    // closing pixels under it.
    m_lineY = layout.lineY();
}

QStringList CollectionRecordCell::values() const {
    QStringList texts;
    for (QLabel *label : m_values)
        texts << label->text();
    return texts;
}

void CollectionRecordCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    painter.drawLine(QPointF(0, m_lineY + 0.25), QPointF(width(), m_lineY + 0.25));
}
