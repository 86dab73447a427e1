#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

// Contrast of text as the screens draw it: the relative luminance and contrast ratio of the web's
// accessibility guidelines (at least 4.5:1 for text), and the text colour read back from a rendered image.
namespace Contrast {

inline double luminance(const QColor &colour) {
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double ratio(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixel of the area farthest in luminance from the background: the core of a glyph's stroke, drawn in
// the text's own colour.
inline QColor textColour(const QImage &image, const QRect &area, const QColor &background) {
    QColor found = background;
    double farthest = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double distance = std::abs(luminance(pixel) - luminance(background));
            if (distance > farthest) {
                farthest = distance;
                found = pixel;
            }
        }
    }
    return found;
}

} // namespace Contrast
