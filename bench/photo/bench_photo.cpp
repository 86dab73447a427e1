// The licence photo flow of the details-completion screen, from the moment a picture file is picked in the
// library until its upload has started: the longest time the UI thread is busy without a break (what a user
// feels as a frozen window), for a 4032x3024 phone photo beside a 640x480 picture, in the same run. Each
// pick uploads to the fake back end; its reply is awaited before the next pick.
// Target: the stall for the big photo within 2x the stall for the small one.

#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "platform/media/ImagePicker.h"
#include "tests/account/fixture/AccountScreenFixture.h"
#include "ui/account/photo/LicencePhotoUpload.h"
#include "ui/account/profiles/UserInfoViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double Target = 2.0;
constexpr int Picks = 7; // the median pick counts

// A photo-like picture: smooth gradients with grain, so that encoding it costs what a photo costs.
QString makePhoto(const QString &folder, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(0.5, QColor(220, 200, 170));
    gradient.setColorAt(1, QColor(30, 120, 60));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QRandomGenerator random(width);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(24)) - 12;
            const QRgb pixel = line[x];
            line[x] = qRgb(std::clamp(qRed(pixel) + grain, 0, 255), std::clamp(qGreen(pixel) + grain, 0, 255),
                           std::clamp(qBlue(pixel) + grain, 0, 255));
        }
    }
    const QString path = QStringLiteral("%1/photo-%2x%3.jpg").arg(folder).arg(width).arg(height);
    image.save(path, "JPEG", 92);
    return path;
}

struct Flow {
    AccountScreenFixture *fixture = nullptr;
    UserInfoViewController *screen = nullptr;
    StallMeter meter;
    double pickToUpload = 0; // seconds, of the last pick
};

// Picks the file through the source sheet; returns the longest stall in seconds.
double pickOnce(Flow &flow, const QString &file) {
    QElapsedTimer total;
    ImagePicker::setInjectedSource([&](ImagePicker::SourceType) -> std::optional<PickedMedia> {
        total.start();
        flow.meter.start();
        return PickedMedia::fromFile(file);
    });
    LicencePhotoUpload *photo = flow.screen->photo();
    bool stored = false;
    bool replied = false;
    const auto storedConnection =
        QObject::connect(photo, &LicencePhotoUpload::photoStored, [&](bool written) {
            stored = written;
            if (!written)
                replied = true;
        });
    const auto replyConnection = QObject::connect(photo, &LicencePhotoUpload::uploadReplied,
                                                  [&](const QJsonValue &) { replied = true; });
    photo->Openimagepicker();
    flow.fixture->harness().pressActionSheetButton(QStringLiteral("相册"));
    double stall = -1;
    if (QTest::qWaitFor([&] { return stored || replied; }, 60000)) {
        stall = flow.meter.stopMs() / 1000;
        flow.pickToUpload = double(total.nsecsElapsed()) / 1e9;
    }
    (void)QTest::qWaitFor([&] { return replied; }, 60000);
    // The success HUD goes before the next pick.
    (void)QTest::qWaitFor([] { return !ProgressHUD::isShowing(); }, 10000);
    QObject::disconnect(storedConnection);
    QObject::disconnect(replyConnection);
    ImagePicker::setInjectedSource({});
    return stored ? stall : -1;
}

void registerPick(Flow &flow, const std::string &name, const QString &file) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [&flow, file](benchmark::State &state) {
                                     flow.pickToUpload = 0;
                                     for (auto _ : state) {
                                         const double stall = pickOnce(flow, file);
                                         if (stall < 0) {
                                             state.SkipWithError("the photo was not stored");
                                             break;
                                         }
                                         state.SetIterationTime(stall);
                                     }
                                     state.counters["pick_to_upload_ms"] = flow.pickToUpload * 1000;
                                 })
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(Picks)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir pictures;
    const QString small = makePhoto(pictures.path(), 640, 480);
    const QString big = makePhoto(pictures.path(), 4032, 3024);

    AccountScreenFixture fixture(0.05);
    fixture.setSession(QStringLiteral("2"), QStringLiteral("1"));
    fixture.backend().setReply(
        QStringLiteral("/mt/fileUpload"),
        AccountScreenFixture::reply(QStringLiteral("success"),
                                    {{QStringLiteral("msg"), "/upload/licence/7.png"}}));
    ImagePicker::setCameraAvailableOverride(false);
    Flow flow;
    flow.fixture = &fixture;
    flow.screen = new UserInfoViewController;
    fixture.show(flow.screen);

    const std::string smallName = "pick 640x480, longest UI-thread stall";
    const std::string bigName = "pick 4032x3024, longest UI-thread stall";
    registerPick(flow, smallName, small);
    registerPick(flow, bigName, big);
    BenchReport report("bench_photo");
    benchmark::RunSpecifiedBenchmarks(&report);
    const double smallMs = report.nanoseconds(smallName) / 1e6;
    const double bigMs = report.nanoseconds(bigName) / 1e6;
    report.figure("640x480 pick: longest UI-thread stall", smallMs, "ms");
    report.figure("4032x3024 pick: longest UI-thread stall", bigMs, "ms");
    report.atMost("4032x3024 stall vs 640x480 stall", smallMs > 0 ? bigMs / smallMs : -1, "x", Target);
    benchmark::Shutdown();
    return report.finish();
}
