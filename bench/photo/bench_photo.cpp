// The licence photo flow of the details-completion screen, for a 4032x3024 phone photo beside a 640x480
// picture, in the same run: the longest time the UI thread is busy without a break (what a user feels as a
// frozen window)
// - from the moment a picture file is picked in the library until the reply to its upload has been handled;
// - while the preview of the uploaded photo is shown, zoomed in step by step with the wheel and hidden again.
// The back end runs in a thread of its own, as a real one runs elsewhere: reading the upload is its work,
// not the client's.
// Targets: each stall for the big photo within 2x the stall for the small one, taken as the stall every
// repetition makes (the lowest of their longest stalls), and each such stall within the stall budget beyond
// the worst gap of the screen doing nothing (measured after each repetition, as long again); the medians are
// shown beside them. A big photo's pick lasts many times as long as a small one's, and the longest stall of
// a longer stretch is longer on a busy machine with no more work on the UI thread: the small photo is picked
// again and again, back to back, for as long as a big pick lasts, and that series' longest stall is the
// pick's baseline. Work on the UI thread that grows with the picture still shows against it.

#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "core/AppConfig.h"
#include "core/AppState.h"
#include "platform/media/ImagePicker.h"
#include "platform/overlays/ProgressHUD.h"
#include "tests/account/fixture/AccountScreenFixture.h"
#include "tests/support/backend/FakeBackend.h"
#include "ui/account/photo/LicencePhotoUpload.h"
#include "ui/account/photo/UploadImagePreview.h"
#include "ui/account/profiles/UserInfoViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr double Target = 2.0;
constexpr int Picks = 7;      // the median pick counts
constexpr int Toggles = 7;    // the median show-zoom-hide counts
constexpr int ZoomSteps = 10; // from 1.0 to 2.0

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

// The back end of the photo flow on a thread of its own: it keeps each uploaded picture and serves it back
// at the path its reply names.
class PhotoBackend {
public:
    PhotoBackend() {
        m_thread.start();
        m_server = new FakeBackend(AppConfig::current());
        m_server->setHandler(QStringLiteral("/mt/fileUpload"), [this](const RecordedRequest &request) {
            for (const MultipartPart &part : request.parts) {
                if (part.name != QLatin1String("licenceFileName"))
                    continue;
                const QString path = QStringLiteral("/upload/licence/%1.png").arg(++m_uploads);
                const QByteArray picture = part.data;
                // Served once this request is answered (the handler table is in use now).
                QMetaObject::invokeMethod(
                    m_server,
                    [this, path, picture] {
                        m_server->setHandler(path, [picture](const RecordedRequest &) {
                            return BackendReply::raw(200, picture, "image/png");
                        });
                    },
                    Qt::QueuedConnection);
                return AccountScreenFixture::reply(QStringLiteral("success"),
                                                   {{QStringLiteral("msg"), path}});
            }
            return AccountScreenFixture::reply(QStringLiteral("fail"));
        });
        m_server->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_server, [this] { m_server->listen(); }, Qt::BlockingQueuedConnection);
    }
    ~PhotoBackend() {
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString baseUrl() const { return m_server->baseUrl(); }

private:
    QThread m_thread;
    FakeBackend *m_server = nullptr;
    int m_uploads = 0; // on the server's thread
};

struct Flow {
    AccountScreenFixture *fixture = nullptr;
    UserInfoViewController *screen = nullptr;
    StallMeter meter;
    double pickToUpload = 0;       // seconds, of the last pick
    bool inSeries = false;         // picks run back to back under one run of the meter
    std::vector<double> bigPickMs; // how long each big pick lasted
};

// Picks the file through the source sheet and waits for the upload's reply; returns the longest stall in
// seconds, or -1 when the photo was not stored or not uploaded.
double pickOnce(Flow &flow, const QString &file) {
    QElapsedTimer total;
    ImagePicker::setInjectedSource([&](ImagePicker::SourceType) -> std::optional<PickedMedia> {
        total.start();
        if (!flow.inSeries)
            flow.meter.start();
        return PickedMedia::fromFile(file);
    });
    LicencePhotoUpload *photo = flow.screen->photo();
    bool stored = false;
    bool replied = false;
    const auto storedConnection =
        QObject::connect(photo, &LicencePhotoUpload::photoStored, [&](bool written) {
            stored = written;
            if (written)
                flow.pickToUpload = double(total.nsecsElapsed()) / 1e9;
            else
                replied = true;
        });
    const auto succeeded = QObject::connect(photo, &LicencePhotoUpload::uploadSucceeded,
                                            [&](const QString &) { replied = true; });
    photo->Openimagepicker();
    flow.fixture->harness().pressActionSheetButton(QStringLiteral("相册"));
    const bool done = StallMeter::waitUntil([&] { return replied; }, 60000);
    const double stall = flow.inSeries ? 0 : flow.meter.stopMs() / 1000;
    // The success HUD goes before the next pick.
    (void)StallMeter::waitUntil([] { return !ProgressHUD::isShowing(); }, 10000);
    QObject::disconnect(storedConnection);
    QObject::disconnect(succeeded);
    ImagePicker::setInjectedSource({});
    return done && stored && !photo->serviceImagePath().isEmpty() ? stall : -1;
}

// The big pick's length, for the small picks' series.
double bigPickOnce(Flow &flow, const QString &file) {
    const double stall = pickOnce(flow, file);
    flow.bigPickMs.push_back(flow.meter.lastRunMs());
    return stall;
}

// Picks the file again and again until the series has lasted as long as a big pick (the median); returns the
// longest stall of the whole series in seconds, or -1 when a pick did not go through.
double pickSeries(Flow &flow, const QString &file) {
    const double lengthMs = BenchReport::median(flow.bigPickMs);
    QElapsedTimer series;
    series.start();
    flow.meter.start();
    flow.inSeries = true;
    bool through = true;
    do {
        through = pickOnce(flow, file) >= 0;
    } while (through && series.elapsed() < lengthMs);
    flow.inSeries = false;
    const double stall = flow.meter.stopMs() / 1000;
    return through ? stall : -1;
}

void wheelOnce(QWidget *target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// Shows the preview of the uploaded photo, waits until the photo is in it, zooms it in step by step and hides
// it; returns the longest stall in seconds, or -1 when the photo did not show.
double toggleOnce(Flow &flow) {
    LicencePhotoUpload *photo = flow.screen->photo();
    UploadImagePreview *preview = photo->imagePreview();
    flow.meter.start();
    photo->PreviewimageAction();
    const bool shown = StallMeter::waitUntil(
        [preview] {
            const QLabel *view = preview->imageview();
            return preview->isShow() == 0 && view && !view->pixmap().isNull();
        },
        30000);
    (void)StallMeter::waitUntil([] { return false; }, 350); // the fade in
    for (int step = 0; step < ZoomSteps && shown; ++step) {
        wheelOnce(preview->mainView()->viewport());
        (void)StallMeter::waitUntil([] { return false; }, 20);
    }
    photo->PreviewimageAction();
    const bool hidden = StallMeter::waitUntil([preview] { return preview->isHidden(); }, 10000);
    const double stall = flow.meter.stopMs() / 1000;
    return shown && hidden && preview->zoomScale() > 1.9 ? stall : -1;
}

// Each size's longest stalls, one per repetition, in milliseconds.
std::map<std::string, std::vector<double>> &stalls() {
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// The worst gaps of the screen doing nothing, one after each repetition, in milliseconds.
std::vector<double> &idleGaps() {
    static std::vector<double> all;
    return all;
}

void registerStall(const std::string &name, int repetitions, StallMeter &meter,
                   std::function<double()> once) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [name, once, &meter](benchmark::State &state) {
                                     for (auto _ : state) {
                                         const double stall = once();
                                         if (stall < 0) {
                                             state.SkipWithError("the photo did not go through");
                                             break;
                                         }
                                         stalls()[name].push_back(stall * 1000);
                                         state.SetIterationTime(stall);
                                         idleGaps().push_back(meter.idleMs(meter.lastRunMs()));
                                     }
                                 })
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

// The stall every repetition makes: work on the UI thread that grows with the picture lifts each one of
// them, while a busy machine that wakes the UI thread late, which weighs more on the longer flow of the
// bigger picture, lifts only some.
double everyTime(const std::string &name) {
    const std::vector<double> &values = stalls()[name];
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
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
    PhotoBackend backend;
    AppState::instance().webBaseUrl = backend.baseUrl();
    AppState::instance().imageBaseUrl = backend.baseUrl();
    ImagePicker::setCameraAvailableOverride(false);
    Flow flow;
    flow.fixture = &fixture;
    flow.screen = new UserInfoViewController;
    fixture.show(flow.screen);

    const std::string pickSmall =
        "picks of 640x480 to their uploads' replies for as long as a big pick, longest UI-thread stall";
    const std::string pickBig = "pick 4032x3024 to its upload's reply, longest UI-thread stall";
    const std::string previewSmall = "preview of 640x480 shown, zoomed and hidden, longest UI-thread stall";
    const std::string previewBig = "preview of 4032x3024 shown, zoomed and hidden, longest UI-thread stall";
    // Each preview shows the photo of the picks before it; the small picks' series last as long as the big
    // picks before them.
    registerStall(pickBig, Picks, flow.meter, [&] { return bigPickOnce(flow, big); });
    registerStall(previewBig, Toggles, flow.meter, [&] { return toggleOnce(flow); });
    registerStall(pickSmall, Picks, flow.meter, [&] { return pickSeries(flow, small); });
    registerStall(previewSmall, Toggles, flow.meter, [&] { return toggleOnce(flow); });
    BenchReport report("bench_photo");
    benchmark::RunSpecifiedBenchmarks(&report);
    const auto ratio = [](double big, double small) { return small > 0 && big > 0 ? big / small : -1; };
    const auto median = [](const std::string &name) { return BenchReport::median(stalls()[name]); };
    report.figure("4032x3024 pick, length (median)", BenchReport::median(flow.bigPickMs), "ms");
    report.figure("640x480 picks as long: longest UI-thread stall, median", median(pickSmall), "ms");
    report.figure("4032x3024 pick: longest UI-thread stall, median", median(pickBig), "ms");
    report.figure("640x480 picks as long: longest UI-thread stall of every series", everyTime(pickSmall),
                  "ms");
    report.figure("4032x3024 pick: longest UI-thread stall of every pick", everyTime(pickBig), "ms");
    report.atMost("4032x3024 pick stall vs 640x480 picks as long",
                  ratio(everyTime(pickBig), everyTime(pickSmall)), "x", Target);
    report.figure("640x480 preview toggle: longest UI-thread stall, median", median(previewSmall), "ms");
    report.figure("4032x3024 preview toggle: longest UI-thread stall, median", median(previewBig), "ms");
    report.figure("640x480 preview toggle: longest UI-thread stall of every toggle", everyTime(previewSmall),
                  "ms");
    report.figure("4032x3024 preview toggle: longest UI-thread stall of every toggle", everyTime(previewBig),
                  "ms");
    report.atMost("4032x3024 preview toggle stall vs 640x480",
                  ratio(everyTime(previewBig), everyTime(previewSmall)), "x", Target);
    const double idleMs = BenchReport::median(idleGaps());
    report.figure("screen idle, worst gap", idleMs, "ms");
    report.stallVsIdle("640x480 picks as long: stall of every series vs idle gap", everyTime(pickSmall),
                       idleMs);
    report.stallVsIdle("4032x3024 pick: stall of every pick vs idle gap", everyTime(pickBig), idleMs);
    report.stallVsIdle("640x480 preview toggle: stall of every toggle vs idle gap", everyTime(previewSmall),
                       idleMs);
    report.stallVsIdle("4032x3024 preview toggle: stall of every toggle vs idle gap", everyTime(previewBig),
                       idleMs);
    benchmark::Shutdown();
    return report.finish();
}
