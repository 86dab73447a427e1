/*
 * A table cell for one exchange record, in one of two layouts chosen at construction. A personal
 * row has a fixed height, four text lines and a button that depends on the state. A terminal row
 * has three lines, and its wrapped last line sets the row height. The text comes from the
 * comma-separated "logContent" field.
 */
#include "ExchangeDetailCell.h"

#include "core/LegacyNumber.h"
#include "ui/points/lists/TwoToneLabel.h"
#include "ui/shell/common/JsonText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <climits>

// Used both as the reuse identifier given to TableViewCell and as the object name.
const QString ExchangeDetailCell::Identifier = QStringLiteral("cell1");

namespace {
constexpr int ExchangeLineHeight = 20;
constexpr int ActionStrip = 80;
constexpr int SideMargin = 10; // text clear of the window's edge
constexpr int PersonHeight = 80;

QString field(const QJsonObject &record, const char *key) {
    return JsonText::text(record.value(QLatin1String(key)));
}

// Height of the text word-wrapped to the width in the default font at this pixel size. The width
// is at least 1 and the height unbounded, so only wrapping limits the result.
int fittedHeight(const QString &text, int width, int pixelSize) {
    QFont font;
    font.setPixelSize(pixelSize);
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap, text)
        .height();
}
} // namespace

int ExchangeDetailCell::reviewState(const QJsonObject &record) {
    return LegacyNumber::intValue(record.value(QStringLiteral("state")).toVariant());
}

// Any value outside 0..4 gives an empty string, for example 5 or -1.
QString ExchangeDetailCell::stateText(const QJsonValue &state) {
    static const QStringList texts{QStringLiteral("核审进行中"), QStringLiteral("核审已通过"),
                                   QStringLiteral("审核不通过"), QStringLiteral("兑换已取消"),
                                   QStringLiteral("交易已完成")};
    const int value = LegacyNumber::intValue(state.toVariant());
    return value >= 0 && value < texts.size() ? texts.at(value) : QString();
}

// The points value is the text between the first and second full-width colons of the third part,
// or all of it after the first colon when there is no second. For example, "a：120：x" gives "120".
// Fewer than three parts gives an empty line.
QString ExchangeDetailCell::figuresLine(const QJsonObject &record) {
    const QStringList parts = field(record, "logContent").split(QLatin1Char(','));
    if (parts.size() < 3)
        return {};
    const QString third = parts.at(2);
    const QChar colon(0xFF1A); // "："
    QString points;
    const qsizetype first = third.indexOf(colon);
    if (first >= 0) {
        const qsizetype second = third.indexOf(colon, first + 1);
        points = second >= 0 ? third.mid(first + 1, second - first - 1) : third.mid(first + 1);
    }
    return QStringLiteral("积分/金额/比率：%1/%2(元)/%3")
        .arg(points, field(record, "cash"), field(record, "dftof"));
}

ExchangeDetailCell::ExchangeDetailCell(bool person, QWidget *parent)
    : TableViewCell(Identifier, parent)
    , m_person(person) {
    setObjectName(Identifier);
    m_first = new TwoToneLabel(QString(), person ? 5 : 4, 14, this);
    // A terminal row gets two labels and a personal row three, and the show methods index m_lines
    // by position, so these counts must match them.
    if (!person) {
        addLabel(14);
        addLabel(14)->setWordWrap(true);
        return;
    }
    addLabel(14);
    addLabel(14);
    addLabel(15);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("stateAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    connect(m_action, &QPushButton::clicked, this,
            [this] { emit stateAction(m_action->property("tag").toInt()); });
}

ExchangeDetailCell::ExchangeDetailCell(const QJsonObject &record, bool person, int row, int width,
                                       QWidget *parent)
    : ExchangeDetailCell(person, parent) {
    // Sized first, so the bottom separator drawn in paintEvent lies at the row height.
    resize(width, rowHeight(record, person, width));
    setRecord(record, row, width);
}

// A terminal row is the wrapped height of the third part plus 41. For example, 17 px of text gives
// 58.
int ExchangeDetailCell::rowHeight(const QJsonObject &record, bool person, int width) {
    if (person)
        return PersonHeight;
    const QStringList parts = field(record, "logContent").split(QLatin1Char(','));
    return fittedHeight(parts.value(2), width - 2 * SideMargin, 14) + 40 + 1;
}

QLabel *ExchangeDetailCell::addLabel(int pixelSize) {
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: %1px; color: black;").arg(pixelSize));
    m_lines.append(label);
    return label;
}

void ExchangeDetailCell::setRecord(const QJsonObject &record, int row, int width) {
    if (m_person)
        showPerson(record, row, width);
    else
        showTerminal(record, width);
}

void ExchangeDetailCell::showPerson(const QJsonObject &record, int row, int width) {
    // Text stops short of the 80-px action strip. For example, a width of 320 leaves 230 px.
    const int textWidth = width - ActionStrip - SideMargin;
    const QStringList parts = field(record, "logContent").split(QLatin1Char(','));
    m_first->setText(parts.value(0));
    m_first->setGeometry(SideMargin, 0, textWidth, ExchangeLineHeight);
    const QStringList texts{parts.value(1), figuresLine(record),
                            QStringLiteral("%1/%2").arg(stateText(record.value(QStringLiteral("state"))),
                                                        field(record, "wxState"))};
    for (int index = 0; index < texts.size(); ++index) {
        m_lines.at(index)->setText(texts.at(index));
        m_lines.at(index)->setGeometry(SideMargin, 20 * (index + 1), textWidth, ExchangeLineHeight);
    }

    // Only states 0 and 1 show the button. Otherwise it is hidden, and its text and tag are left
    // unchanged.
    const int state = reviewState(record);
    m_action->setVisible(state == 0 || state == 1);
    if (m_action->isHidden())
        return;
    m_action->setText(state == 0 ? QStringLiteral("取消兑换") : QStringLiteral("确认收款"));
    m_action->setProperty("tag", row);
    m_action->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-size: 13px; border: none; "
                       "border-radius: 4px; background: %1; }")
            .arg(state == 0 ? QStringLiteral("rgb(225,64,64)") : QStringLiteral("rgb(34,99,199)")));
    // The button starts 6 px into the strip and is 66 px wide. For example, a width of 320 puts it
    // at x 246.
    m_action->setGeometry(width - ActionStrip + 6, 25, ActionStrip - 14, 30);
}

void ExchangeDetailCell::showTerminal(const QJsonObject &record, int width) {
    const QStringList parts = field(record, "logContent").split(QLatin1Char(','));
    const int textWidth = width - 2 * SideMargin;
    m_first->setText(parts.value(0));
    m_first->setGeometry(SideMargin, 0, textWidth, ExchangeLineHeight);
    m_lines.at(0)->setText(parts.value(1));
    m_lines.at(0)->setGeometry(SideMargin, 20, textWidth, ExchangeLineHeight);
    const QString third = parts.value(2);
    m_lines.at(1)->setText(third);
    // The wrapped height here uses the same width and size as rowHeight, so the line fills the
    // extra row height.
    m_lines.at(1)->setGeometry(SideMargin, 40, textWidth, fittedHeight(third, textWidth, 14));
}

// Null for a terminal cell, and whenever the current state hides the button.
QPushButton *ExchangeDetailCell::actionButton() const {
    return m_action && !m_action->isHidden() ? m_action : nullptr;
}

QStringList ExchangeDetailCell::lineTexts() const {
    QStringList texts{m_first->text()};
    for (QLabel *line : m_lines)
        texts << line->text();
    return texts;
}

// A white background with a half-pixel grey line on the bottom edge, which separates the rows.
void ExchangeDetailCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
