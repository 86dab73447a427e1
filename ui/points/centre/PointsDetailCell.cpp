/*
 * Lays out a comma-separated record as stacked lines: the first line in a TwoToneLabel, the second
 * word-wrapped and the rest 20 high. rowHeight and setRecord share lineCount and secondLineHeight,
 * so the height the table reserves matches the labels' layout, plus a 1-pixel separator drawn at
 * the bottom.
 */
#include "PointsDetailCell.h"

#include "ui/points/lists/TwoToneLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <climits>

const QString PointsDetailCell::Identifier = QStringLiteral("cell2");

namespace {
constexpr int LineHeight = 20;
constexpr int TextX = 8;
constexpr int PixelSize = 15;

int lineCount(const QStringList &parts) {
    // Clamped to between 3 and MaxLines: "a,b" still gives 3 lines, the third empty, and a record
    // with 12 parts shows only 9.
    return std::min<int>(PointsDetailCell::MaxLines, std::max<int>(3, int(parts.size())));
}

// The second line wraps: as high as its text needs at the width, none when it is empty.
int secondLineHeight(const QString &text, int textWidth) {
    if (text.isEmpty())
        return 0;
    QFont font;
    font.setPixelSize(PixelSize);
    // An INT_MAX-tall rectangle leaves the width as the only limit; max(1) guards against a zero
    // or negative width.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(1, textWidth), INT_MAX), Qt::TextWordWrap, text)
        .height();
}
} // namespace

int PointsDetailCell::rowHeight(const QString &record, int width) {
    const QStringList parts = record.split(QLatin1Char(','));
    const int lines = lineCount(parts);
    return LineHeight * (lines - 1) + secondLineHeight(parts.value(1), width - TextX) + 1;
}

PointsDetailCell::PointsDetailCell(QWidget *parent)
    : TableViewCell(Identifier, parent) {
    setObjectName(Identifier);
    m_first = new TwoToneLabel(QString(), 5, PixelSize, this);
    for (int index = 1; index < MaxLines; ++index) {
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("font-size: %1px; color: black;").arg(PixelSize));
        // Only the second line wraps, matching secondLineHeight.
        label->setWordWrap(index == 1);
        m_lines.append(label);
    }
}

PointsDetailCell::PointsDetailCell(const QString &record, int width, QWidget *parent)
    : PointsDetailCell(parent) {
    resize(width, rowHeight(record, width));
    setRecord(record, width);
}

void PointsDetailCell::setRecord(const QString &record, int width) {
    const QStringList parts = record.split(QLatin1Char(','));
    const int textWidth = width - TextX;
    const int lines = lineCount(parts);
    m_texts.clear();
    m_first->setText(parts.value(0));
    m_first->setGeometry(TextX, 0, textWidth, LineHeight);
    m_texts << parts.value(0);
    int y = LineHeight;
    for (int index = 1; index < MaxLines; ++index) {
        QLabel *label = m_lines.at(index - 1);
        // Labels beyond the record's line count are hidden, so a reused cell drops the extra lines
        // of a longer record.
        if (index >= lines) {
            label->hide();
            continue;
        }
        const QString text = parts.value(index);
        const int height = index == 1 ? secondLineHeight(text, textWidth) : LineHeight;
        label->setText(text);
        label->setGeometry(TextX, y, textWidth, height);
        label->show();
        m_texts << text;
        y += height;
    }
}

QStringList PointsDetailCell::lineTexts() const {
    return m_texts;
}

void PointsDetailCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    // The separator sits in the last pixel row, the 1 that rowHeight adds.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
