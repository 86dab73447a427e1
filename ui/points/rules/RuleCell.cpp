/*
 * Builds and fills one row of the points rules. The constructor creates the fixed captions and the
 * empty value labels once, and setRecord places and fills them for a record and a row width, so a
 * reused cell is refilled rather than rebuilt. The height that nameHeight measures for the name
 * decides where the name and its caption start. The right-hand 95 pixels hold the coin and the
 * points, set off from the text by the divider that paintEvent draws.
 */
#include "RuleCell.h"

#include "core/LegacyNumber.h"
#include "ui/points/lists/PointsArtwork.h"
#include "ui/shell/common/JsonText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <climits>

const QString RuleCell::Identifier = QStringLiteral("cell3");

namespace {
// Left edge of every value column. The captions start at 8 and are 80 wide, so the values begin
// just past them.
constexpr int TextX = 80;

// Must match the bold 15-pixel font that makeLabel gives the name label, otherwise nameHeight
// measures different text from what the label shows.
QFont nameFont() {
    QFont font;
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

// Plain text format keeps record values from being read as rich-text markup.
QLabel *makeLabel(const QString &text, const QRect &frame, QWidget *parent, bool bold = false) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font;
    font.setPixelSize(15);
    font.setBold(bold);
    label->setFont(font);
    label->setGeometry(frame);
    return label;
}

QString field(const QJsonObject &record, const char *key) {
    return JsonText::text(record.value(QLatin1String(key)));
}
} // namespace

// Measures the word-wrapped name in a box of unbounded height. The width is clamped to at least 1,
// so a zero or negative width still measures. A name needing 80 pixels is capped at 60, and the
// label clips the rest.
int RuleCell::nameHeight(const QString &name, int width) {
    const QRect bounds = QFontMetrics(nameFont())
                             .boundingRect(QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap, name);
    return std::min(MaxNameHeight, bounds.height());
}

// The value labels start with empty text and geometry because setRecord positions them for each
// record.
RuleCell::RuleCell(QWidget *parent)
    : TableViewCell(Identifier, parent) {
    setObjectName(Identifier);
    setFixedHeight(Height);
    m_name = makeLabel(QString(), QRect(), this, true);
    m_name->setObjectName(QStringLiteral("productsName"));
    m_name->setWordWrap(true);
    m_name->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    m_nameCaption = makeLabel(QStringLiteral("产品名称:"), QRect(), this, true);
    m_nameCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // These three captions keep fixed positions at the same y as the spec, enterprise and switch
    // values set in setRecord.
    makeLabel(QStringLiteral("产品规格:"), QRect(8, 55, 80, 20), this);
    makeLabel(QStringLiteral("生产企业:"), QRect(8, 85, 80, 20), this);
    makeLabel(QStringLiteral("单品标识:"), QRect(8, 115, 80, 20), this);
    m_spec = makeLabel(QString(), QRect(), this);
    m_enterprise = makeLabel(QString(), QRect(), this);
    m_switch = makeLabel(QString(), QRect(), this);

    m_coin = new QLabel(this);
    m_coin->setPixmap(PointsArtwork::ruleJifen());
    m_points = makeLabel(QString(), QRect(), this);
    m_points->setObjectName(QStringLiteral("points"));
    m_points->setAlignment(Qt::AlignCenter);
    QFont pointsFont = m_points->font();
    pointsFont.setPixelSize(20);
    m_points->setFont(pointsFont);
    m_points->setStyleSheet(QStringLiteral("color: rgb(255,127,0);"));
}

// Resizes before setRecord so the cell already has the width the labels are placed for.
RuleCell::RuleCell(const QJsonObject &record, bool forShopAssistant, int width, QWidget *parent)
    : RuleCell(parent) {
    resize(width, Height);
    setRecord(record, forShopAssistant, width);
}

// The text area runs from TextX to 95 pixels before the right edge. Example: width 375 gives
// textRight 280 and textWidth 200.
void RuleCell::setRecord(const QJsonObject &record, bool forShopAssistant, int width) {
    const int textRight = width - 95;
    const int textWidth = textRight - TextX;

    const QString name = field(record, "productsName");
    const int height = nameHeight(name, textWidth);
    // A name under 30 pixels high starts at 15, a taller one at 5. The caption takes the same y
    // and height, so the two stay aligned.
    const int nameY = height < 30 ? 15 : 5;
    m_name->setText(name);
    m_name->setGeometry(TextX, nameY, textWidth, height);
    m_nameCaption->setGeometry(8, nameY, 80, height);

    m_spec->setText(field(record, "spec"));
    m_spec->setGeometry(TextX, 55, textWidth, 20);
    m_enterprise->setText(field(record, "productsEnterprise"));
    m_enterprise->setGeometry(TextX, 85, textWidth, 20);
    // Any nonzero value shows 单品, and zero shows 非单品.
    const bool single =
        LegacyNumber::intValue(record.value(QStringLiteral("integralSwitch")).toVariant()) != 0;
    m_switch->setText(single ? QStringLiteral("单品") : QStringLiteral("非单品"));
    m_switch->setGeometry(TextX, 115, textWidth, 20);

    m_coin->setGeometry(width - 85, 60, 20, 20);
    // The points shown depend on the viewer: sellerPoint for a shop assistant, shopPoint
    // otherwise.
    m_points->setText(field(record, forShopAssistant ? "sellerPoint" : "shopPoint"));
    m_points->setGeometry(width - 60, 60, 60, 20);
}

void RuleCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    // The vertical divider sits at width - 95, the same x where the text area ends, and runs from
    // y 12 to 129. A half-pixel line near the 141-pixel cell height then separates the rows.
    painter.drawLine(QPointF(width() - 95, 12), QPointF(width() - 95, 12 + 117));
    painter.drawLine(QPointF(0, 140.25), QPointF(width(), 140.25));
}
