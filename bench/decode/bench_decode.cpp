// Code 128 decoding of camera frames as the scan screen runs it, beside zbar on the same input, measured in
// the same run:
// - each decoder on the grey crop of the region of interest that the decode worker really passes (the luma
//   of an NV12 camera frame, at 720p and 1080p), with a code and without one (a plain surface, and printed
//   bars that are no code); zbar at its defaults (every symbology on) and set up for accuracy comparable to
//   the pipeline (Code 128 only, with the same second looks at the prepared crops when the first read finds
//   nothing);
// - the decode worker's throughput in frames per second, thread hop included;
// - the preview's main-thread cost per frame (drawing the picture its own thread made ready) beside drawing
//   an already converted image, and beside what the main thread did when it converted every frame itself;
// - the degraded frames each decoder reads (what phone and web cameras do to a pack's code, every kind at
//   every level), printed per kind and level.
// Targets: the pipeline at least 2x zbar's throughput (both settings) on crops with and without a code (a
// plain surface, and printed bars that are no code, which pass for a code's texture and get every look), the
// preview's cost at most 1.5x of the plain drawing, and at least as many degraded frames read as zbar set for
// comparable accuracy, in all and of each kind. A wrong read, of any frame, makes the program exit non-zero.

#include "bench/decode/ZbarBaseline.h"
#include "bench/support/BenchReport.h"
#include "platform/camera/BarcodeDecoder.h"
#include "platform/camera/CameraPreview.h"
#include "platform/camera/CameraSource.h"
#include "platform/camera/CropPreparation.h"
#include "platform/camera/FrameConverter.h"
#include "platform/camera/FrameDecodeWorker.h"
#include "platform/camera/RegionOfInterest.h"
#include "tests/support/frames/DegradedFrames.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString code = QStringLiteral("69012345678901234567");
const QSize phoneView(375, 667);
constexpr double PreviewTarget = 1.5;
constexpr double ZbarTimeTarget = 0.5; // at least twice zbar's throughput

QRect scanRegion(const QSize &frameSize) {
    const RegionOfInterest region(QRectF(110.0 / 667, 48.0 / 375, 230.0 / 667, 280.0 / 375),
                                  QSizeF(phoneView));
    return region.frameRect(frameSize);
}

struct Camera {
    QSize size;
    QRect region;
    QVideoFrame withCode; // NV12, as a camera gives it
    QVideoFrame withoutCode;
    QImage crop; // what the worker hands the decoder
    QImage emptyCrop;
    QImage barsCrop; // printed bars that are no code: every look is taken
    QImage picture;
    QVideoFrame freshFrame() const {
        return SyntheticFrame::toVideoFrame(picture, QVideoFrameFormat::Format_NV12);
    }
};

Camera makeCamera(const QSize &size) {
    Camera c;
    c.size = size;
    const QRect region720 = scanRegion(SyntheticFrame::cameraSize);
    QImage picture = SyntheticFrame::withCode(code, region720.adjusted(6, 40, -6, -40));
    QImage scene = SyntheticFrame::scene();
    QImage bars = SyntheticFrame::withBars(region720.adjusted(6, 40, -6, -40));
    if (size != SyntheticFrame::cameraSize) {
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scene = scene.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        bars = bars.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    c.region = scanRegion(size);
    c.picture = picture;
    c.withCode = SyntheticFrame::toVideoFrame(picture, QVideoFrameFormat::Format_NV12);
    c.withoutCode = SyntheticFrame::toVideoFrame(scene, QVideoFrameFormat::Format_NV12);
    c.crop = FrameConverter::grayscale(c.withCode, c.region);
    c.emptyCrop = FrameConverter::grayscale(c.withoutCode, c.region);
    c.barsCrop = FrameConverter::grayscale(SyntheticFrame::toVideoFrame(bars), c.region);
    return c;
}

std::vector<Camera> &cameras() {
    static std::vector<Camera> all{makeCamera(QSize(1280, 720)), makeCamera(QSize(1920, 1080))};
    return all;
}

std::string label(const Camera &c) {
    return std::to_string(c.size.height()) + "p";
}

ZbarBaseline &zbarDefaults() {
    static ZbarBaseline baseline(ZbarBaseline::Symbologies::All);
    return baseline;
}

ZbarBaseline &zbarCode128() {
    static ZbarBaseline baseline(ZbarBaseline::Symbologies::Code128);
    return baseline;
}

std::optional<std::string> zbarRead(ZbarBaseline &zbar, const QImage &gray) {
    return zbar.decode(gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine()));
}

// zbar given the pipeline's second looks too, when its read of the crop finds nothing.
std::optional<std::string> zbarComparable(const QImage &crop) {
    if (auto text = zbarRead(zbarCode128(), crop))
        return text;
    const std::optional<QString> text = CropPreparation::firstRead(crop, [](const QImage &prepared) {
        const std::optional<std::string> read = zbarRead(zbarCode128(), prepared);
        return CropPreparation::Reading{read ? std::optional<QString>(QString::fromStdString(*read))
                                             : std::nullopt};
    });
    return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

using Decoder = std::function<std::optional<std::string>(const QImage &)>;

std::vector<std::pair<const char *, Decoder>> decoders() {
    return {
        {"pipeline",
         [](const QImage &crop) -> std::optional<std::string> {
             const auto text = BarcodeDecoder::decode(crop, crop.rect());
             return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
         }},
        {"zbar defaults", [](const QImage &crop) { return zbarRead(zbarDefaults(), crop); }},
        {"zbar comparable", [](const QImage &crop) { return zbarComparable(crop); }},
    };
}

// The worker as the camera drives it: a frame submitted as soon as the one before is decoded.
double workerFramesPerSecond(const Camera &camera, int *codesSeen) {
    QThread thread;
    FrameDecodeWorker worker;
    worker.moveToThread(&thread);
    worker.setRegionOfInterest(
        RegionOfInterest(QRectF(110.0 / 667, 48.0 / 375, 230.0 / 667, 280.0 / 375), QSizeF(phoneView)));
    std::atomic_int codes = 0;
    QObject::connect(
        &worker, &FrameDecodeWorker::codeDetected, &worker, [&codes] { ++codes; }, Qt::DirectConnection);
    thread.start();
    QElapsedTimer timer;
    timer.start();
    qint64 frames = 0;
    while (timer.elapsed() < 1500) {
        worker.submit(camera.withCode);
        while (worker.decodedFrames() == frames)
            QThread::yieldCurrentThread();
        ++frames;
    }
    const double fps = frames * 1000.0 / double(timer.elapsed());
    thread.quit();
    thread.wait();
    *codesSeen = codes;
    return fps;
}

// The two baselines, painted through the same widget path as the preview: an image already converted to the
// preview's size, and the preview as it was, converting and scaling every frame in its paint event.
class ConvertedImageWidget : public QWidget {
public:
    QImage image;
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }
};

class ConvertingWidget : public QWidget {
public:
    QVideoFrame frame;
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const QImage image = frame.toImage();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(RegionOfInterest::aspectFillRect(image.size(), size()), image);
    }
};

// The preview holding a picture that its own thread made ready, as the scan screen shows it.
struct Preview {
    ConvertedImageWidget convertedWidget;
    ConvertingWidget convertingWidget;
    CameraSource source;
    CameraPreview widget;
    QImage canvas{phoneView, QImage::Format_RGB32};
    QImage converted; // the baseline: an image already converted, at the preview's size
    QVideoFrame frame;

    explicit Preview(const Camera &camera) {
        widget.resize(phoneView);
        widget.setSource(&source);
        frame = camera.withCode;
        source.videoSink()->setVideoFrame(frame);
        QElapsedTimer wait;
        wait.start();
        while (widget.currentImage().isNull() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        converted = widget.currentImage().copy();
        convertedWidget.resize(phoneView);
        convertedWidget.image = converted;
        convertingWidget.resize(phoneView);
    }
};

std::vector<std::unique_ptr<Preview>> &previews() {
    static std::vector<std::unique_ptr<Preview>> all;
    if (all.empty())
        for (const Camera &c : cameras())
            all.push_back(std::make_unique<Preview>(c));
    return all;
}

void registerBenchmarks() {
    for (size_t i = 0; i < cameras().size(); ++i) {
        const std::string size = label(cameras()[i]);
        for (const auto &[name, decode] : decoders()) {
            benchmark::RegisterBenchmark(("grey crop with code " + size + " / " + name).c_str(),
                                         [i, decode](benchmark::State &state) {
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(decode(cameras()[i].crop));
                                         })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("grey crop without code " + size + " / " + name).c_str(),
                                         [i, decode](benchmark::State &state) {
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(decode(cameras()[i].emptyCrop));
                                         })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("grey crop of bars without code " + size + " / " + name).c_str(),
                                         [i, decode](benchmark::State &state) {
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(decode(cameras()[i].barsCrop));
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark(("preview main thread " + size + " / ready image").c_str(),
                                     [i](benchmark::State &state) {
                                         Preview &p = *previews()[i];
                                         for (auto _ : state)
                                             p.widget.render(&p.canvas);
                                     })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("preview main thread " + size + " / converted image").c_str(),
                                     [i](benchmark::State &state) {
                                         Preview &p = *previews()[i];
                                         for (auto _ : state)
                                             p.convertedWidget.render(&p.canvas);
                                     })
            ->Unit(benchmark::kMicrosecond);
        // A new frame for every paint, as the camera delivers them (a frame keeps its converted image).
        benchmark::RegisterBenchmark(("preview main thread " + size + " / converting every frame").c_str(),
                                     [i](benchmark::State &state) {
                                         Preview &p = *previews()[i];
                                         for (auto _ : state) {
                                             state.PauseTiming();
                                             p.convertingWidget.frame = cameras()[i].freshFrame();
                                             state.ResumeTiming();
                                             p.convertingWidget.render(&p.canvas);
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
}

// The degraded frames as the worker passes them: the grey crop of each frame's region.
struct DegradedCrop {
    int kind;
    int level;
    QImage crop;
};

std::vector<DegradedCrop> degradedCrops() {
    const DegradedFrames frames(code, cameras()[0].region);
    std::vector<DegradedCrop> crops;
    for (int kind = 0; kind < DegradedFrames::kinds().size(); ++kind)
        for (int level = 0; level < DegradedFrames::kinds()[kind].levels.size(); ++level)
            for (int variant = 0; variant < DegradedFrames::variants; ++variant) {
                const QVideoFrame frame = SyntheticFrame::toVideoFrame(frames.frame(kind, level, variant));
                crops.push_back({kind, level, FrameConverter::grayscale(frame, frames.region(kind))});
            }
    return crops;
}

struct DegradedReads {
    std::map<std::pair<int, int>, int> byLevel; // (kind, level) -> frames read
    std::map<int, int> byKind;
    int read = 0;
    int wrong = 0;
    double microseconds = 0; // mean time per frame
};

void printDegradedTable(const std::vector<std::string> &names, const std::vector<DegradedReads> &reads) {
    std::printf("\ndegraded frames read, of %d per level\n%-16s %-18s %6s", DegradedFrames::variants, "kind",
                "unit", "level");
    for (const std::string &name : names)
        std::printf(" %16s", name.c_str());
    std::printf("\n");
    const QList<DegradedFrames::Kind> &kinds = DegradedFrames::kinds();
    for (int kind = 0; kind < kinds.size(); ++kind)
        for (int level = 0; level < kinds[kind].levels.size(); ++level) {
            std::printf("%-16s %-18s %6g", level ? "" : qPrintable(kinds[kind].name),
                        level ? "" : qPrintable(kinds[kind].unit), kinds[kind].levels[level]);
            for (const DegradedReads &decoder : reads) {
                const auto found = decoder.byLevel.find({kind, level});
                std::printf(" %16d", found == decoder.byLevel.end() ? 0 : found->second);
            }
            std::printf("\n");
        }
    std::printf("%-42s", "read");
    for (const DegradedReads &decoder : reads)
        std::printf(" %16d", decoder.read);
    std::printf("\n%-42s", "wrong reads");
    for (const DegradedReads &decoder : reads)
        std::printf(" %16d", decoder.wrong);
    std::printf("\n\n");
}

// The share of degraded frames each decoder reads; the pipeline must read at least as many as zbar set for
// comparable accuracy, and never a wrong code.
void reportDegradedShares(BenchReport &report) {
    const std::vector<DegradedCrop> crops = degradedCrops();
    std::vector<std::string> names;
    std::vector<DegradedReads> reads;
    for (const auto &[name, decode] : decoders()) {
        DegradedReads decoder;
        QElapsedTimer timer;
        timer.start();
        for (const DegradedCrop &degraded : crops) {
            const std::optional<std::string> text = decode(degraded.crop);
            if (text == code.toStdString()) {
                ++decoder.byLevel[{degraded.kind, degraded.level}];
                ++decoder.byKind[degraded.kind];
                ++decoder.read;
            } else if (text) {
                ++decoder.wrong;
            }
        }
        decoder.microseconds = double(timer.nsecsElapsed()) / 1000.0 / double(crops.size());
        names.push_back(name);
        reads.push_back(decoder);
    }
    printDegradedTable(names, reads);
    const auto share = [&crops](const DegradedReads &decoder) {
        return 100.0 * decoder.read / double(crops.size());
    };
    const auto of = [&](const std::string &name) {
        return reads[size_t(std::find(names.begin(), names.end(), name) - names.begin())];
    };
    report.atLeast("degraded frames read / pipeline", share(of("pipeline")), "%",
                   share(of("zbar comparable")));
    const QList<DegradedFrames::Kind> &kinds = DegradedFrames::kinds();
    for (int kind = 0; kind < kinds.size(); ++kind)
        report.atLeast("degraded frames read / pipeline / " + kinds[kind].name.toStdString(),
                       of("pipeline").byKind[kind], "frames", of("zbar comparable").byKind[kind]);
    for (size_t i = 1; i < reads.size(); ++i)
        report.figure("degraded frames read / " + names[i], share(reads[i]), "%");
    report.check("no wrong read of a degraded frame / pipeline", of("pipeline").wrong == 0);
    for (size_t i = 0; i < reads.size(); ++i)
        report.figure("degraded frames mean time / " + names[i], reads[i].microseconds, "us");
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchReport report("bench_decode");

    for (const Camera &c : cameras())
        for (const auto &[name, decode] : decoders()) {
            report.check("reads the code " + label(c) + " / " + name, decode(c.crop) == code.toStdString());
            report.check("reads nothing without a code " + label(c) + " / " + name, !decode(c.emptyCrop));
            report.check("reads nothing in bars without a code " + label(c) + " / " + name,
                         !decode(c.barsCrop));
        }

    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks(&report);

    for (const Camera &c : cameras()) {
        const std::string size = label(c);
        for (const char *frame :
             {"grey crop with code ", "grey crop without code ", "grey crop of bars without code "}) {
            const std::string base = frame + size + " / ";
            const double pipeline = report.nanoseconds(base + "pipeline");
            report.figure(base + "pipeline", pipeline / 1000, "us");
            for (const char *zbar : {"zbar defaults", "zbar comparable"}) {
                const double other = report.nanoseconds(base + zbar);
                report.atMost(base + "pipeline vs " + zbar, other > 0 ? pipeline / other : -1, "x",
                              ZbarTimeTarget);
            }
        }
        int codes = 0;
        const double fps = workerFramesPerSecond(c, &codes);
        report.figure("decode worker " + size, fps, "fps");
        report.check("decode worker reads the code " + size, codes > 0);

        const std::string preview = "preview main thread " + size + " / ";
        const double ready = report.nanoseconds(preview + "ready image");
        const double converted = report.nanoseconds(preview + "converted image");
        const double before = report.nanoseconds(preview + "converting every frame");
        report.figure(preview + "ready image", ready / 1000, "us");
        if (ready > 0 && converted > 0)
            report.atMost(preview + "vs drawing a converted image", ready / converted, "x", PreviewTarget);
        if (before > 0)
            report.figure(preview + "converting every frame (before)", before / 1000, "us");
    }
    reportDegradedShares(report);
    benchmark::Shutdown();
    previews().clear();
    return report.finish();
}
