#include "ExchangeDetailCell.h"

#include "core/LegacyNumber.h"
#include "ui/points/lists/TwoToneLabel.h"
#include "ui/shell/common/JsonText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <climits>

namespace {
constexpr int LineHeight = 20;
constexpr int ActionStrip = 80;
constexpr int SideMargin = 10; // text clear of the window's edge

QString field(const QJsonObject &record, const char *key) {
    return JsonText::text(record.value(QLatin1String(key)));
}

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

QString ExchangeDetailCell::stateText(const QJsonValue &state) {
    static const QStringList texts{QStringLiteral("核审进行中"), QStringLiteral("核审已通过"),
                                   QStringLiteral("审核不通过"), QStringLiteral("兑换已取消"),
                                   QStringLiteral("交易已完成")};
    const int value = LegacyNumber::intValue(state.toVariant());
    return value >= 0 && value < texts.size() ? texts.at(value) : QString();
}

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

ExchangeDetailCell::ExchangeDetailCell(const QJsonObject &record, bool person, int row, int width,
                                       QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cell1"));
    if (person)
        buildPerson(record, row, width);
    else
        buildTerminal(record, width);
}

QLabel *ExchangeDetailCell::addLabel(const QString &text, const QRect &frame, int pixelSize) {
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: %1px; color: black;").arg(pixelSize));
    label->setGeometry(frame);
    m_lines.append(label);
    return label;
}

void ExchangeDetailCell::buildPerson(const QJsonObject &record, int row, int width) {
    setFixedHeight(80);
    const int textWidth = width - ActionStrip - SideMargin;
    const QStringList parts = field(record, "logContent").split(QLatin1Char(','));
    auto *first = new TwoToneLabel(parts.value(0), 5, 14, this);
    first->setGeometry(SideMargin, 0, textWidth, LineHeight);
    m_lines.append(first);
    addLabel(parts.value(1), QRect(SideMargin, 20, textWidth, LineHeight), 14);
    addLabel(figuresLine(record), QRect(SideMargin, 40, textWidth, LineHeight), 14);
    addLabel(QStringLiteral("%1/%2").arg(stateText(record.value(QStringLiteral("state"))),
                                         field(record, "wxState")),
             QRect(SideMargin, 60, textWidth, LineHeight), 15);

    const int state = reviewState(record);
    if (state == 0 || state == 1) {
        m_action =
            new QPushButton(state == 0 ? QStringLiteral("取消兑换") : QStringLiteral("确认收款"), this);
        m_action->setObjectName(QStringLiteral("stateAction"));
        m_action->setProperty("tag", row);
        m_action->setCursor(Qt::PointingHandCursor);
        m_action->setStyleSheet(
            QStringLiteral("QPushButton { color: white; font-size: 13px; border: none; "
                           "border-radius: 4px; background: %1; }")
                .arg(state == 0 ? QStringLiteral("rgb(225,64,64)") : QStringLiteral("rgb(34,99,199)")));
        m_action->setGeometry(width - ActionStrip + 6, 25, ActionStrip - 14, 30);
        connect(m_action, &QPushButton::clicked, this, [this, row] { emit stateAction(row); });
    }
}

void ExchangeDetailCell::buildTerminal(const QJsonObject &record, int width) {
    const QStringList parts = field(record, "logContent").split(QLatin1Char(','));
    const int textWidth = width - 2 * SideMargin;
    auto *first = new TwoToneLabel(parts.value(0), 4, 14, this);
    first->setGeometry(SideMargin, 0, textWidth, LineHeight);
    m_lines.append(first);
    addLabel(parts.value(1), QRect(SideMargin, 20, textWidth, LineHeight), 14);
    const QString third = parts.value(2);
    const int height = fittedHeight(third, textWidth, 14);
    QLabel *last = addLabel(third, QRect(SideMargin, 40, textWidth, height), 14);
    last->setWordWrap(true);
    setFixedHeight(height + 40 + 1);
}

QStringList ExchangeDetailCell::lineTexts() const {
    QStringList texts;
    for (QWidget *line : m_lines) {
        if (auto *label = qobject_cast<QLabel *>(line))
            texts << label->text();
        else if (auto *twoTone = qobject_cast<TwoToneLabel *>(line))
            texts << twoTone->text();
    }
    return texts;
}

void ExchangeDetailCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
