// Code 128 decoding of camera frames as the scan screen runs it (zxing-cpp over the region of interest)
// beside zbar on the same frames and the same region, measured in the same run; then the share of a set of
// degraded frames that each of them reads.

#include "bench/decode/ZbarBaseline.h"
#include "platform/camera/BarcodeDecoder.h"
#include "platform/camera/FrameConverter.h"
#include "platform/camera/RegionOfInterest.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QVideoFrame>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const QString code = QStringLiteral("69012345678901234567");

// The scan frame's region on a 375 x 667 point screen, mapped onto a 1280 x 720 frame.
QRect scanRegion() {
    const RegionOfInterest region(QRectF(110.0 / 667, 48.0 / 375, 230.0 / 667, 280.0 / 375),
                                  QSizeF(375, 667));
    return region.frameRect(SyntheticFrame::cameraSize);
}

struct Frames {
    QRect region;
    QImage withCode; // what QVideoFrame::toImage() gives: 32-bit RGB
    QImage withoutCode;
    QVideoFrame cameraWithCode; // what a camera gives: NV12
};

Frames &frames() {
    static Frames all = [] {
        Frames f;
        f.region = scanRegion();
        const QImage picture = SyntheticFrame::withCode(code, f.region.adjusted(6, 40, -6, -40));
        f.withCode = picture.convertToFormat(QImage::Format_RGB32);
        f.withoutCode = SyntheticFrame::scene().convertToFormat(QImage::Format_RGB32);
        f.cameraWithCode = SyntheticFrame::toVideoFrame(picture, QVideoFrameFormat::Format_NV12);
        return f;
    }();
    return all;
}

ZbarBaseline &zbar() {
    static ZbarBaseline baseline;
    return baseline;
}

// zbar on the region, prepared exactly as the pipeline prepares it for zxing-cpp.
std::optional<std::string> zbarDecode(const QImage &frame, const QRect &region) {
    const QImage gray = frame.copy(region).convertToFormat(QImage::Format_Grayscale8);
    return zbar().decode(gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine()));
}

void BM_Code_Pipeline(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BarcodeDecoder::decode(frames().withCode, frames().region));
}

void BM_Code_Zbar(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(zbarDecode(frames().withCode, frames().region));
}

void BM_NoCode_Pipeline(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BarcodeDecoder::decode(frames().withoutCode, frames().region));
}

void BM_NoCode_Zbar(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(zbarDecode(frames().withoutCode, frames().region));
}

// From the camera's own NV12 frame: the worker's luma crop, then each decoder.
void BM_CameraFrame_Pipeline(benchmark::State &state) {
    for (auto _ : state) {
        const QImage gray = FrameConverter::grayscale(frames().cameraWithCode, frames().region);
        benchmark::DoNotOptimize(BarcodeDecoder::decode(gray));
    }
}

void BM_CameraFrame_Zbar(benchmark::State &state) {
    for (auto _ : state) {
        const QImage gray = FrameConverter::grayscale(frames().cameraWithCode, frames().region);
        benchmark::DoNotOptimize(
            zbar().decode(gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine())));
    }
}

BENCHMARK(BM_Code_Pipeline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Code_Zbar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoCode_Pipeline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoCode_Zbar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CameraFrame_Pipeline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CameraFrame_Zbar)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of each run for the summary at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> microsecondsPerCall;

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                microsecondsPerCall[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
};

// One kind of degradation: a frame per level and variant.
struct Degradation {
    const char *name;
    std::vector<double> levels;
    std::function<QImage(double level, int variant)> make;
};

QImage codeFrame(int variant, double widthShare = 1.0) {
    const QRect region = frames().region;
    const QRect full = region.adjusted(6, 40, -6, -40);
    QRect rect(0, 0, int(full.width() * widthShare), int(full.height() * std::min(1.0, widthShare * 1.5)));
    rect.moveCenter(full.center() + QPoint(variant % 2 ? 2 : -2, variant / 2 % 2 ? 3 : -3));
    QImage frame = SyntheticFrame::withCode(code, rect);
    return SyntheticFrame::noisy(frame, 2.0, quint32(variant + 7));
}

std::vector<Degradation> degradations() {
    const QPointF centre = QRectF(frames().region).center();
    return {
        {"blur (sigma px)",
         {0.5, 0.7, 0.9, 1.1},
         [](double level, int variant) { return SyntheticFrame::blurred(codeFrame(variant), level); }},
        {"noise (sigma)",
         {15, 25, 35, 45},
         [](double level, int variant) {
             return SyntheticFrame::noisy(codeFrame(variant), level, quint32(100 + variant));
         }},
        {"rotation (degrees)",
         {5, 10, 15, 20},
         [centre](double level, int variant) {
             return SyntheticFrame::rotated(codeFrame(variant), variant % 2 ? level : -level, centre);
         }},
        {"low contrast (share)",
         {0.2, 0.1, 0.05, 0.03},
         [](double level, int variant) { return SyntheticFrame::lowContrast(codeFrame(variant), level); }},
        {"small code (width share)",
         {0.9, 0.8, 0.7, 0.6},
         [](double level, int variant) { return codeFrame(variant, level); }},
    };
}

void printDegradedShares() {
    constexpr int variants = 4;
    const QRect region = frames().region;
    const std::string expected = code.toStdString();
    int pipelineTotal = 0;
    int zbarTotal = 0;
    int frameTotal = 0;
    std::printf(
        "\nDegraded frames read correctly (region %dx%d of a 1280x720 frame, %d variants per level)\n",
        region.width(), region.height(), variants);
    std::printf("%-26s %8s %10s %10s\n", "degradation", "level", "pipeline", "zbar");
    for (const Degradation &kind : degradations()) {
        int pipelineKind = 0;
        int zbarKind = 0;
        for (double level : kind.levels) {
            int pipelineRead = 0;
            int zbarRead = 0;
            for (int variant = 0; variant < variants; ++variant) {
                const QImage frame = kind.make(level, variant);
                pipelineRead += BarcodeDecoder::decode(frame, region) == code ? 1 : 0;
                zbarRead += zbarDecode(frame, region) == expected ? 1 : 0;
            }
            std::printf("%-26s %8g %8d/%d %8d/%d\n", kind.name, level, pipelineRead, variants, zbarRead,
                        variants);
            pipelineKind += pipelineRead;
            zbarKind += zbarRead;
        }
        const int count = int(kind.levels.size()) * variants;
        std::printf("%-26s %8s %9.0f%% %9.0f%%\n", kind.name, "all", 100.0 * pipelineKind / count,
                    100.0 * zbarKind / count);
        pipelineTotal += pipelineKind;
        zbarTotal += zbarKind;
        frameTotal += count;
    }
    std::printf("%-26s %8s %9.0f%% %9.0f%%   ratio %.2f\n", "every degraded frame", "",
                100.0 * pipelineTotal / frameTotal, 100.0 * zbarTotal / frameTotal,
                zbarTotal ? double(pipelineTotal) / zbarTotal : 0.0);
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const Frames &f = frames();
    const bool pipelineReads =
        BarcodeDecoder::decode(f.withCode, f.region) == code &&
        !BarcodeDecoder::decode(f.withoutCode, f.region).has_value() &&
        BarcodeDecoder::decode(FrameConverter::grayscale(f.cameraWithCode, f.region)) == code;
    const bool zbarReads = zbarDecode(f.withCode, f.region) == code.toStdString() &&
                           !zbarDecode(f.withoutCode, f.region).has_value();
    std::printf("region %d,%d %dx%d; pipeline reads the frames %s, zbar %s\n", f.region.x(), f.region.y(),
                f.region.width(), f.region.height(), pipelineReads ? "correctly" : "WRONGLY",
                zbarReads ? "correctly" : "WRONGLY");

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-14s %16s %16s %8s\n", "frame", "pipeline (us)", "zbar (us)", "ratio");
    for (const char *name : {"Code", "NoCode", "CameraFrame"}) {
        const auto project = reporter.microsecondsPerCall.find(std::string("BM_") + name + "_Pipeline");
        const auto baseline = reporter.microsecondsPerCall.find(std::string("BM_") + name + "_Zbar");
        if (project == reporter.microsecondsPerCall.end() || baseline == reporter.microsecondsPerCall.end())
            continue;
        std::printf("%-14s %16.1f %16.1f %7.2fx\n", name, project->second, baseline->second,
                    project->second / baseline->second);
    }

    printDegradedShares();
    benchmark::Shutdown();
    return 0;
}
