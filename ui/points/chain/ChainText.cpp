/*
 * Helpers that turn record values into labels and measure wrapped text. A size with a fractional
 * part goes to HalfPixelLabel for both measuring and drawing. A whole size uses a QLabel styled in
 * pixels and QFontMetrics. Because fittedHeight and label test the size the same way, each size is
 * drawn the way it was measured.
 */
#include "ChainText.h"

#include "HalfPixelLabel.h"

#include "ui/shell/common/JsonText.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ChainText {

QString value(const QJsonObject &record, const char *key, const QString &fallback) {
    // JsonText decides how numbers and other values become text; only an empty result falls back.
    const QString text = JsonText::text(record.value(QLatin1String(key)));
    return text.isEmpty() ? fallback : text;
}

namespace {
bool betweenWholePixels(qreal pixelSize) {
    // 14.5 is between whole pixels, 15.0 is not.
    return pixelSize != std::floor(pixelSize);
}
} // namespace

int fittedHeight(const QString &text, int width, qreal pixelSize, bool bold) {
    if (betweenWholePixels(pixelSize))
        return std::min(1000, HalfPixelLabel::fittedHeight(text, width, pixelSize, bold));
    QFont font;
    font.setPixelSize(int(pixelSize));
    font.setBold(bold);
    const int height = QFontMetrics(font)
                           .boundingRect(QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap, text)
                           .height();
    return std::min(1000, height);
}

QLabel *label(const QString &text, const QRect &frame, qreal pixelSize, QWidget *parent, bool bold) {
    QLabel *label = nullptr;
    if (betweenWholePixels(pixelSize)) {
        label = new HalfPixelLabel(text, pixelSize, bold, parent);
        label->setStyleSheet(QStringLiteral("color: black;"));
    } else {
        label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        // The pixel size and the bold weight go through the style sheet, so a font set on the
        // label afterwards can be overridden by it.
        label->setStyleSheet(QStringLiteral("color: black; font-size: %1px; %2")
                                 .arg(int(pixelSize))
                                 .arg(bold ? QStringLiteral("font-weight: bold;") : QString()));
    }
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(frame);
    return label;
}

QLabel *nameLabel(const QString &text, const QRect &frame, qreal pixelSize, QWidget *parent) {
    QLabel *name = label(text, frame, pixelSize, parent, true);
    name->setWordWrap(true);
    // Justified, top-aligned wrapping keeps the name's first line level with its top-aligned
    // caption.
    name->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    return name;
}

} // namespace ChainText
