#include "ChainText.h"

#include "ui/shell/common/JsonText.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <climits>

namespace ChainText {

QString value(const QJsonObject &record, const char *key, const QString &fallback) {
    const QString text = JsonText::text(record.value(QLatin1String(key)));
    return text.isEmpty() ? fallback : text;
}

int fittedHeight(const QString &text, int width, int pixelSize, bool bold) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    const int height = QFontMetrics(font)
                           .boundingRect(QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap, text)
                           .height();
    return std::min(1000, height);
}

QLabel *label(const QString &text, const QRect &frame, int pixelSize, QWidget *parent, bool bold) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: black; font-size: %1px; %2")
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral("font-weight: bold;") : QString()));
    label->setGeometry(frame);
    return label;
}

} // namespace ChainText
