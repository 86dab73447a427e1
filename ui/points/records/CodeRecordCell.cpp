/*
 * Paints one row of a scan records list when the cell is shown. paintEvent asks the model for the
 * row's kind and hands off to the header, stored-record or processed-record painter, each of which
 * reads the model at the cell's row. rowHeight and processedRowHeight count the same product lines
 * that paintProcessed draws, so a processed row's height grows with what it shows. Every text goes
 * through drawLine, which keeps it to one line and elides it on the right to fit its rectangle.
 */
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
// Pitch of every text line in a processed cell; the product lines are stacked at this spacing
// below the three fixed lines.
constexpr int LineHeight = 21;

void drawLine(QPainter *painter, const QRect &rect, const QString &text, int flags) {
    painter->drawText(rect, flags | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}
} // namespace

CodeRecordCell::CodeRecordCell(Style style, bool header, const CodeRecordDayModel *model)
    : TableViewCell(identifier(style, header))
    , m_style(style)
    , m_model(model) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only processed record cells draw the icons, so header and stored cells leave them null;
    // paintProcessed skips a null icon.
    if (style == Style::Processed && !header) {
        m_successIcon = QPixmap(QStringLiteral(":/images/recode_success.png"));
        m_warnIcon = QPixmap(QStringLiteral(":/images/recode_warn.png"));
    }
}

// Every style shares the "header" identifier; "cell3" is returned both for Processed and after the
// switch.
QString CodeRecordCell::identifier(Style style, bool header) {
    if (header)
        return QStringLiteral("header");
    switch (style) {
    case Style::Unsent:
        return QStringLiteral("cell1");
    case Style::Sent:
        return QStringLiteral("cell2");
    case Style::Processed:
        break;
    }
    return QStringLiteral("cell3");
}

// An index past the model's rows reads as an empty variant whose toInt() is 0, which is
// RowKind::Header, so such a row measures 30.
int CodeRecordCell::rowHeight(const CodeRecordDayModel *model, int row) {
    const QModelIndex index = model->index(row);
    switch (CodeRecordDayModel::RowKind(index.data(CodeRecordDayModel::RowKindRole).toInt())) {
    case CodeRecordDayModel::RowKind::Header:
        return HeaderHeight;
    case CodeRecordDayModel::RowKind::Stored:
        return StoredRowHeight;
    case CodeRecordDayModel::RowKind::Processed:
        return processedRowHeight(index.data(CodeRecordDayModel::ProcessedRecordRole).toJsonObject());
    }
    return StoredRowHeight;
}

// Only a value that is the string "0" is skipped; a numeric 0 or a missing key still adds a line,
// empty for a missing key. With "productsEnterprise" set to "0" and the other two present, there
// are two lines and the row is 112 high.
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

// Any other state, including one that is absent, counts as a failure and is drawn with the warning
// icon and colour.
bool CodeRecordCell::isSuccess(const QJsonObject &record) {
    const int state = LegacyNumber::intValue(record.value(QStringLiteral("state")).toVariant());
    return state == 0 || state == 1;
}

// The 70 covers the three fixed lines at y 2, 23 and 44 (ending at 65) plus the box margins;
// product lines start at 65. For example, three product lines give 133.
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

void CodeRecordCell::paintEvent(QPaintEvent *) {
    // A cell not yet given a row, or whose model has been destroyed (the QPointer is null), paints
    // nothing.
    if (row() < 0 || !m_model)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QModelIndex index = m_model->index(row());
    switch (CodeRecordDayModel::RowKind(index.data(CodeRecordDayModel::RowKindRole).toInt())) {
    case CodeRecordDayModel::RowKind::Header:
        paintHeader(&painter);
        break;
    case CodeRecordDayModel::RowKind::Stored:
        paintStored(&painter);
        break;
    case CodeRecordDayModel::RowKind::Processed:
        paintProcessed(&painter, index.data(CodeRecordDayModel::ProcessedRecordRole).toJsonObject());
        break;
    }
}

void CodeRecordCell::paintHeader(QPainter *painter) const {
    const QModelIndex index = m_model->index(row());
    painter->fillRect(rect(), HeaderBackground);
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPixelSize(15);
    painter->setFont(font);
    drawLine(painter, QRect(10, 0, 100, height()), index.data(CodeRecordDayModel::DayKeyRole).toString(),
             Qt::AlignLeft | Qt::AlignVCenter);
    // The record count is right-aligned in an 80 px box ending 10 px from the right edge, clear of
    // the day key's 100 px box at x 10.
    drawLine(painter, QRect(width() - 90, 0, 80, height()),
             QStringLiteral("%1条").arg(index.data(CodeRecordDayModel::RecordCountRole).toInt()),
             Qt::AlignRight | Qt::AlignVCenter);
}

void CodeRecordCell::paintStored(QPainter *painter) const {
    const QModelIndex index = m_model->index(row());
    const bool unsent = m_style == Style::Unsent;
    // The unsent box sits at y 2 and is 56 high, the others at y 1 and 58 high, both inside the 60
    // px row; the bar code and the time each take a 28 px half.
    const QRect box(2, unsent ? 2 : 1, width() - 4, unsent ? 56 : 58);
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

void CodeRecordCell::paintProcessed(QPainter *painter, const QJsonObject &record) const {
    const QStringList products = productLines(record);
    const int textWidth = width() - 10;
    // The box starts at y 1 and is 68 + 21n high, ending one pixel above the row's 70 + 21n.
    painter->fillRect(QRect(2, 1, width() - 4, 68 + LineHeight * int(products.size())), CellBox);
    QFont font = painter->font();
    font.setPixelSize(14);
    painter->setFont(font);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;

    painter->setPen(Qt::white);
    drawLine(painter, QRect(5, 2, textWidth, LineHeight), jsonText(record.value("barCode")), flags);

    const bool success = isSuccess(record);
    const QPixmap &icon = success ? m_successIcon : m_warnIcon;
    if (!icon.isNull())
        painter->drawPixmap(QRect(5, 23, 20, 20), icon);
    painter->setPen(success ? SuccessText : WarnText);
    // The message starts at x 27, right of the 20 px icon at x 5. Its width is shorter by 22, so
    // it ends at textWidth + 5, like the other lines.
    drawLine(painter, QRect(27, 23, textWidth - 22, LineHeight),
             QStringLiteral("%1 %2分").arg(jsonText(record.value("msg")), jsonText(record.value("grade"))),
             flags);

    painter->setPen(Qt::white);
    drawLine(painter, QRect(5, 44, textWidth, LineHeight), jsonText(record.value("time")), flags);
    // Product lines follow the time line from y 65, one per LineHeight.
    for (int line = 0; line < products.size(); ++line)
        drawLine(painter, QRect(5, 65 + LineHeight * line, textWidth, LineHeight), products.at(line), flags);
}
