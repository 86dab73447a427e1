#include "CodeRecordCell.h"

#include "CodeRecordDayModel.h"
#include "core/LegacyNumber.h"

#include <QPainter>

namespace {
const QColor HeaderBackground(91, 91, 91);
// Dark enough for the white, green and orange texts on it to read at 4.5:1 or more.
const QColor CellBox(51, 51, 51);
const QColor SuccessText(90, 255, 90);
const QColor WarnText(255, 127, 0);
constexpr int LineHeight = 21;

void drawLine(QPainter *painter, const QRect &rect, const QString &text, int flags) {
    painter->drawText(rect, flags | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}
} // namespace

CodeRecordCell::CodeRecordCell(Style style, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_style(style)
    , m_successIcon(QStringLiteral(":/images/recode_success.png"))
    , m_warnIcon(QStringLiteral(":/images/recode_warn.png")) {}

QStringList CodeRecordCell::productLines(const QJsonObject &record) {
    QStringList lines;
    for (const char *key : {"productsEnterprise", "productsName", "spec"}) {
        const QJsonValue value = record.value(QLatin1String(key));
        if (value.isString() && value.toString() == QStringLiteral("0"))
            continue;
        lines << jsonText(value);
    }
    return lines;
}

bool CodeRecordCell::isSuccess(const QJsonObject &record) {
    const int state = LegacyNumber::intValue(record.value(QStringLiteral("state")).toVariant());
    return state == 0 || state == 1;
}

int CodeRecordCell::processedRowHeight(const QJsonObject &record) {
    return 70 + LineHeight * int(productLines(record).size());
}

QString CodeRecordCell::jsonText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

QSize CodeRecordCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto kind = CodeRecordDayModel::RowKind(index.data(CodeRecordDayModel::RowKindRole).toInt());
    const int width = option.rect.width();
    switch (kind) {
    case CodeRecordDayModel::RowKind::Header:
        return {width, HeaderHeight};
    case CodeRecordDayModel::RowKind::Stored:
        return {width, StoredRowHeight};
    case CodeRecordDayModel::RowKind::Processed:
        return {width,
                processedRowHeight(index.data(CodeRecordDayModel::ProcessedRecordRole).toJsonObject())};
    }
    return {width, StoredRowHeight};
}

void CodeRecordCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const auto kind = CodeRecordDayModel::RowKind(index.data(CodeRecordDayModel::RowKindRole).toInt());
    switch (kind) {
    case CodeRecordDayModel::RowKind::Header:
        paintHeader(painter, option.rect, index);
        break;
    case CodeRecordDayModel::RowKind::Stored:
        paintStored(painter, option.rect, index);
        break;
    case CodeRecordDayModel::RowKind::Processed:
        paintProcessed(painter, option.rect,
                       index.data(CodeRecordDayModel::ProcessedRecordRole).toJsonObject());
        break;
    }
    painter->restore();
}

void CodeRecordCell::paintHeader(QPainter *painter, const QRect &rect, const QModelIndex &index) const {
    painter->fillRect(rect, HeaderBackground);
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPixelSize(15);
    painter->setFont(font);
    const int width = rect.width();
    drawLine(painter, QRect(rect.x() + 10, rect.y(), 100, rect.height()),
             index.data(CodeRecordDayModel::DayKeyRole).toString(), Qt::AlignLeft | Qt::AlignVCenter);
    drawLine(painter, QRect(rect.x() + width - 90, rect.y(), 80, rect.height()),
             QStringLiteral("%1条").arg(index.data(CodeRecordDayModel::RecordCountRole).toInt()),
             Qt::AlignRight | Qt::AlignVCenter);
}

void CodeRecordCell::paintStored(QPainter *painter, const QRect &rect, const QModelIndex &index) const {
    const bool unsent = m_style == Style::Unsent;
    const QRect box(rect.x() + 2, rect.y() + (unsent ? 2 : 1), rect.width() - 4, unsent ? 56 : 58);
    painter->fillRect(box, CellBox);
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPixelSize(16);
    painter->setFont(font);
    drawLine(painter, QRect(box.x(), box.y(), box.width(), 28),
             index.data(CodeRecordDayModel::BarCodeRole).toString(), Qt::AlignCenter);
    drawLine(painter, QRect(box.x(), box.y() + 28, box.width(), 28),
             index.data(CodeRecordDayModel::TimeRole).toString(), Qt::AlignCenter);
}

void CodeRecordCell::paintProcessed(QPainter *painter, const QRect &rect, const QJsonObject &record) const {
    const QStringList products = productLines(record);
    const int x = rect.x();
    const int y = rect.y();
    const int textWidth = rect.width() - 10;
    painter->fillRect(QRect(x + 2, y + 1, rect.width() - 4, 68 + LineHeight * int(products.size())), CellBox);
    QFont font = painter->font();
    font.setPixelSize(14);
    painter->setFont(font);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;

    painter->setPen(Qt::white);
    drawLine(painter, QRect(x + 5, y + 2, textWidth, LineHeight), jsonText(record.value("barCode")), flags);

    const bool success = isSuccess(record);
    const QPixmap &icon = success ? m_successIcon : m_warnIcon;
    if (!icon.isNull())
        painter->drawPixmap(QRect(x + 5, y + 23, 20, 20), icon);
    painter->setPen(success ? SuccessText : WarnText);
    drawLine(painter, QRect(x + 27, y + 23, textWidth - 22, LineHeight),
             QStringLiteral("%1 %2分").arg(jsonText(record.value("msg")), jsonText(record.value("grade"))),
             flags);

    painter->setPen(Qt::white);
    drawLine(painter, QRect(x + 5, y + 44, textWidth, LineHeight), jsonText(record.value("time")), flags);
    for (int line = 0; line < products.size(); ++line)
        drawLine(painter, QRect(x + 5, y + 65 + LineHeight * line, textWidth, LineHeight), products.at(line),
                 flags);
}
