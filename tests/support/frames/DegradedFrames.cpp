#include "tests/support/frames/DegradedFrames.h"

#include "tests/support/frames/SyntheticFrame.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <random>

namespace {

constexpr double sensorNoise = 2.0;
constexpr int quietZoneModules = 10;
constexpr int margin = 16;
constexpr double cameraDefocus = 0.5; // in modules, where a kind is about something else
constexpr double cameraNoise = 10.0;

struct Setup {
    QString text;
    QRect region;
    QSize frameSize;
    int variant;
    std::mt19937 &random;

    double uniform(double from, double to) const {
        return std::uniform_real_distribution<double>(from, to)(random);
    }
    quint32 seed() const { return quint32(random()); }
    int sign() const { return variant % 2 ? 1 : -1; }

    // Where the code lies: nearly the region's width at full size, a few pixels off its centre by variant.
    QRect codeRect(double widthShare = 1.0) const {
        const QRect full = region.adjusted(6, 40, -6, -40);
        QRect rect(0, 0, int(full.width() * widthShare),
                   int(full.height() * std::min(1.0, widthShare * 1.5)));
        rect.moveCenter(full.center() + QPoint(variant % 2 ? 2 : -2, variant / 2 % 2 ? 3 : -3));
        return rect;
    }
    QImage clean(const QRect &rect) const { return SyntheticFrame::withCode(text, rect, frameSize); }
    QImage clean() const { return clean(codeRect()); }
    QImage sensor(const QImage &frame) const {
        return nearRegion(
            frame, [this](const QImage &part) { return SyntheticFrame::noisy(part, sensorNoise, seed()); });
    }
    int modules() const { return SyntheticFrame::code128(text, 1, 1).width(); } // quiet zones included
    double moduleWidth(const QRect &rect) const { return double(rect.width()) / modules(); }
    // A code rect of the given size round the region's centre, a few pixels off it by variant.
    QRect centred(const QSize &size) const {
        QRect rect(QPoint(0, 0), size);
        rect.moveCenter(region.center() + QPoint(variant % 2 ? 2 : -2, variant / 2 % 2 ? 3 : -3));
        return rect;
    }
    // What the lens and the sensor of a phone camera add: defocus of the radius in pixels (a little at
    // least), then the grain of a sensor in shop light.
    QImage camera(const QImage &frame, double defocus) const {
        const double radius = std::max(0.6, defocus);
        const quint32 noiseSeed = seed();
        return nearRegion(frame, [radius, noiseSeed](const QImage &part) {
            return SyntheticFrame::noisy(SyntheticFrame::defocused(part, radius), cameraNoise, noiseSeed);
        });
    }

    // A change made to the region and a margin round it only: the rest of the frame is never read, and the
    // per-pixel changes cost a tenth of the time there.
    QImage nearRegion(const QImage &frame, const std::function<QImage(const QImage &)> &change) const {
        const QRect area = region.adjusted(-margin, -margin, margin, margin).intersected(frame.rect());
        QImage result = frame.convertToFormat(QImage::Format_Grayscale8);
        QPainter painter(&result);
        painter.drawImage(area.topLeft(), change(result.copy(area)));
        return result;
    }

    // The code drawn on the plain scene after a change to its own picture (quiet zone included).
    QImage withCodePicture(const QRect &rect, const std::function<QImage(const QImage &)> &change) const {
        QImage frame = SyntheticFrame::scene(frameSize);
        const QImage code = SyntheticFrame::code128(text, 4, 8)
                                .scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&frame);
        painter.drawImage(rect.topLeft(), change(code));
        return frame;
    }
};

// The five first kinds keep the frames they have always had: the code on a noisy scene, then the change.
QImage original(const Setup &s, double widthShare = 1.0) {
    return SyntheticFrame::noisy(s.clean(s.codeRect(widthShare)), sensorNoise, quint32(s.variant + 7));
}

using Maker = QImage (*)(const Setup &, double level);

struct KindMaker {
    DegradedFrames::Kind kind;
    Maker make;
};

const std::vector<KindMaker> &table() {
    static const std::vector<KindMaker> all{
        {{"blur", "sigma px", {0.5, 0.7, 0.9, 1.1}},
         [](const Setup &s, double sigma) { return SyntheticFrame::blurred(original(s), sigma); }},
        {{"noise", "sigma", {15, 25, 35, 45}},
         [](const Setup &s, double sigma) {
             return SyntheticFrame::noisy(original(s), sigma, quint32(100 + s.variant));
         }},
        {{"rotation", "degrees", {5, 10, 15, 20}},
         [](const Setup &s, double degrees) {
             return SyntheticFrame::rotated(original(s), s.sign() * degrees, QRectF(s.region).center());
         }},
        {{"low contrast", "share", {0.2, 0.1, 0.05, 0.03}},
         [](const Setup &s, double contrast) { return SyntheticFrame::lowContrast(original(s), contrast); }},
        {{"small code", "width share", {0.9, 0.8, 0.7, 0.6}},
         [](const Setup &s, double share) { return original(s, share); }},
        // Optics first, then the sensor's noise, then the encoder: the order a camera applies them.
        {{"motion blur", "modules", {0.75, 1, 1.25, 1.5}},
         [](const Setup &s, double modules) {
             const double length = modules * s.moduleWidth(s.codeRect());
             const double degrees = s.uniform(-15, 15);
             return s.sensor(s.nearRegion(s.clean(), [length, degrees](const QImage &part) {
                 return SyntheticFrame::motionBlurred(part, length, degrees);
             }));
         }},
        {{"defocus", "radius in modules", {0.5, 0.75, 1, 1.25}},
         [](const Setup &s, double modules) {
             const double radius = modules * s.moduleWidth(s.codeRect());
             return s.sensor(s.nearRegion(s.clean(), [radius](const QImage &part) {
                 return SyntheticFrame::defocused(part, radius);
             }));
         }},
        {{"perspective", "degrees", {20, 35, 45, 55}},
         [](const Setup &s, double degrees) {
             const QRect rect = s.codeRect();
             return s.sensor(SyntheticFrame::turned(s.clean(rect), s.sign() * degrees, QRectF(rect).center(),
                                                    2.0 * rect.width()));
         }},
        {{"glare", "strength", {0.5, 0.7, 0.85, 0.95}},
         [](const Setup &s, double strength) {
             const QRect rect = s.codeRect();
             const QPointF centre(rect.center().x() + s.uniform(-0.3, 0.3) * rect.width(), rect.center().y());
             const double degrees = s.sign() * s.uniform(30, 60);
             return s.sensor(SyntheticFrame::glare(s.clean(rect), strength, centre, degrees, 12));
         }},
        {{"low light", "photons", {40, 20, 10, 5}},
         [](const Setup &s, double photons) {
             const quint32 seed = s.seed();
             return s.nearRegion(s.clean(), [photons, seed](const QImage &part) {
                 return SyntheticFrame::lowLight(part, photons, seed);
             });
         }},
        {{"jpeg", "quality", {40, 25, 15, 8}},
         [](const Setup &s, double quality) {
             return SyntheticFrame::jpegCompressed(s.sensor(s.clean()), int(quality));
         }},
        {{"curved pack", "degrees of arc", {60, 90, 120, 150}},
         [](const Setup &s, double degrees) {
             return s.sensor(s.withCodePicture(s.codeRect(), [degrees](const QImage &code) {
                 return SyntheticFrame::wrappedOnCylinder(code, degrees);
             }));
         }},
        {{"quiet zone cut", "modules left", {5, 3, 1, 0}},
         [](const Setup &s, double modules) {
             QRect rect = s.codeRect();
             const int cut = int(std::lround((quietZoneModules - modules) * s.moduleWidth(rect)));
             if (s.sign() < 0)
                 rect.moveLeft(s.region.left() - cut);
             else
                 rect.moveRight(s.region.right() + cut);
             return s.sensor(s.clean(rect));
         }},
        // A pack held sideways, a quarter turn either way, its code across the region's height and out of
        // focus.
        {{"held sideways", "radius in modules", {0.3, 0.4, 0.5, 0.6}},
         [](const Setup &s, double modules) {
             const int length = int(s.region.height() * 0.85);
             const QRect rect = s.centred(QSize(length, length * 2 / 5));
             const double turn = s.sign() * (90 + s.uniform(-4, 4));
             return s.camera(SyntheticFrame::rotated(s.clean(rect), turn, QRectF(rect).center()),
                             modules * s.moduleWidth(rect));
         }},
        // A pack upside down in a dim shop: a half turn and the grain of a sensor at high gain.
        {{"upside down", "noise sigma", {15, 25, 35, 45}},
         [](const Setup &s, double sigma) {
             const QRect rect = s.codeRect();
             const QImage turned =
                 SyntheticFrame::rotated(s.clean(rect), 180 + s.uniform(-4, 4), QRectF(rect).center());
             return SyntheticFrame::noisy(s.camera(turned, 0), sigma, s.seed());
         }},
        // A full-HD camera with the pack at arm's length, on a screen whose scan window takes in more of the
        // frame: narrow modules in a crop over 500 pixels wide.
        {{"full-HD small code", "pixels per module", {1.6, 1.4, 1.25, 1.1}, 1.5, 1.1},
         [](const Setup &s, double pixels) {
             const int width = int(std::lround(pixels * s.modules()));
             return s.camera(s.clean(s.centred(QSize(width, width * 3 / 10))), cameraDefocus * pixels);
         }},
        // The bright reflection of a lamp on a glossy pack, round and two thirds as tall as the code.
        {{"glare spot", "strength", {0.8, 1, 1.2, 1.4}},
         [](const Setup &s, double strength) {
             const QRect rect = s.codeRect();
             const QPointF centre(rect.center().x() + s.uniform(-0.3, 0.3) * rect.width(),
                                  rect.center().y() + s.uniform(-0.15, 0.15) * rect.height());
             return s.camera(SyntheticFrame::spot(s.clean(rect), strength, centre, rect.height() / 3.0),
                             cameraDefocus * s.moduleWidth(rect));
         }},
        // The hard edge of a hand's or a shelf's shadow across the bars.
        {{"shadow edge", "light in the shadow", {0.6, 0.45, 0.3, 0.2}},
         [](const Setup &s, double shade) {
             const QRect rect = s.codeRect();
             const QPointF through(rect.center().x() + s.uniform(-0.3, 0.3) * rect.width(),
                                   rect.center().y());
             const double degrees = s.sign() * s.uniform(35, 80);
             return s.camera(SyntheticFrame::shadowed(s.clean(rect), shade, through, degrees, 1.5),
                             cameraDefocus * s.moduleWidth(rect));
         }},
        // A lamp's highlight on a glossy pack, as the phone's stream gives it: white where it saturates, over
        // part of the bars and spaces, a soft bloom round it, then the lens, the sensor and the encoder.
        {{"saturated glare", "peak, times white", {1.5, 2, 3, 5}},
         [](const Setup &s, double peak) {
             const QRect rect = s.codeRect();
             const QPointF centre(rect.center().x() + s.uniform(-0.3, 0.3) * rect.width(),
                                  rect.center().y() + s.uniform(-0.1, 0.1) * rect.height());
             const double radius = s.uniform(0.25, 0.35) * rect.height();
             const QImage glared = SyntheticFrame::specular(s.clean(rect), peak, centre, radius,
                                                            s.uniform(0.2, 0.4), s.uniform(3, 5));
             return SyntheticFrame::jpegCompressed(s.camera(glared, cameraDefocus * s.moduleWidth(rect)),
                                                   int(s.uniform(50, 80)));
         }},
        // A short code (a fifth as tall as it is wide, as on a pack) of narrow modules that is not quite
        // level: a pack held a little askew at arm's length, through the lens, the sensor and the stream's
        // encoder.
        {{"small tilted", "pixels per module", {1.8, 1.6, 1.45, 1.3}},
         [](const Setup &s, double pixels) {
             const int width = int(std::lround(pixels * s.modules()));
             const QRect rect = s.centred(QSize(width, width / 5));
             const double tilt = s.sign() * s.uniform(5, 13);
             const QImage turned = SyntheticFrame::rotated(s.clean(rect), tilt, QRectF(rect).center());
             return SyntheticFrame::jpegCompressed(s.camera(turned, cameraDefocus * pixels),
                                                   int(s.uniform(50, 80)));
         }},
    };
    return all;
}

} // namespace

const QList<DegradedFrames::Kind> &DegradedFrames::kinds() {
    static const QList<Kind> all = [] {
        QList<Kind> kinds;
        for (const KindMaker &entry : table())
            kinds.append(entry.kind);
        return kinds;
    }();
    return all;
}

DegradedFrames::DegradedFrames(const QString &text, const QRect &region)
    : m_text(text)
    , m_region(region) {}

QImage DegradedFrames::frame(int kind, int level, int variant) const {
    const KindMaker &entry = table().at(size_t(kind));
    std::mt19937 random(quint32(10007 * kind + 101 * level + variant + 1));
    const QSize frameSize = (QSizeF(SyntheticFrame::cameraSize) * entry.kind.frameScale).toSize();
    const Setup setup{m_text, region(kind), frameSize, variant, random};
    return entry.make(setup, entry.kind.levels.at(level));
}

QRect DegradedFrames::region(int kind) const {
    const Kind &k = table().at(size_t(kind)).kind;
    if (k.frameScale == 1.0 && k.regionScale == 1.0)
        return m_region;
    QRectF region(QPointF(0, 0), QSizeF(m_region.size()) * k.frameScale * k.regionScale);
    region.moveCenter(QRectF(m_region).center() * k.frameScale);
    return region.toRect();
}
