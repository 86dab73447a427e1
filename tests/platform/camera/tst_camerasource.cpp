#include "platform/camera/CameraPreview.h"
#include "platform/camera/CameraSource.h"
#include "platform/camera/FrameDecodeWorker.h"
#include "platform/camera/PreviewFrameRenderer.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <QMediaDevices>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVideoSink>

#include <memory>

namespace {

const QString code = QStringLiteral("69012345678901234567");
const QSizeF phoneView(375, 667);
// The scan frame's region on a 375-point-wide screen, in the capture output's terms.
const QRectF scanRegion(110.0 / 667, 48.0 / 375, 230.0 / 667, 280.0 / 375);

// A picture of the camera's size holding the code (with its quiet zone) just inside rect.
QImage pictureWithCodeIn(const QRect &rect) {
    return SyntheticFrame::withCode(code, rect.adjusted(6, 40, -6, -40));
}

QVideoFrame frameWithCodeIn(const QRect &rect,
                            QVideoFrameFormat::PixelFormat format = QVideoFrameFormat::Format_NV12) {
    return SyntheticFrame::toVideoFrame(pictureWithCodeIn(rect), format);
}

} // namespace

class TestCameraSource : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void codeInsideRegionIsReportedOnMainThread_data();
    void codeInsideRegionIsReportedOnMainThread();
    void codeOutsideRegionIsNotReported();
    void everyFrameHoldingACodeReports();
    void frameWithoutCodeReportsNothing();
    void codeLeavingTheViewIsReportedOnce();
    void keepsOnlyTheNewestFrameWhileBusy();
    void previewFeedsTheViewSize();
    void previewPictureIsAspectFilledOffTheMainThread();
    void withoutCameraIsUnavailable();

private:
    // Waits until the worker has finished decoding count frames and their reports have been delivered.
    void waitForDecoded(qint64 count);

    std::unique_ptr<CameraSource> m_source;
    std::unique_ptr<QSignalSpy> m_codes;
};

void TestCameraSource::init() {
    m_source = std::make_unique<CameraSource>();
    m_source->setViewSize(phoneView);
    m_source->setRegionOfInterest(scanRegion);
    m_codes = std::make_unique<QSignalSpy>(m_source.get(), &CameraSource::codeDetected);
}

void TestCameraSource::cleanup() {
    m_codes.reset();
    m_source.reset();
}

void TestCameraSource::waitForDecoded(qint64 count) {
    QTRY_COMPARE(m_source->worker()->decodedFrames(), count);
    QCoreApplication::processEvents();
}

void TestCameraSource::codeInsideRegionIsReportedOnMainThread_data() {
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12;
    QTest::newRow("YUYV") << QVideoFrameFormat::Format_YUYV;
    QTest::newRow("XRGB8888") << QVideoFrameFormat::Format_XRGB8888;
}

void TestCameraSource::codeInsideRegionIsReportedOnMainThread() {
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QThread *reportThread = nullptr;
    connect(m_source.get(), &CameraSource::codeDetected, this,
            [&reportThread] { reportThread = QThread::currentThread(); });

    const QRect region = m_source->frameRegion(SyntheticFrame::cameraSize);
    m_source->videoSink()->setVideoFrame(frameWithCodeIn(region, format));

    QTRY_COMPARE(m_codes->count(), 1);
    QCOMPARE(m_codes->at(0).at(0).toString(), code);
    QCOMPARE(reportThread, QThread::currentThread());
}

void TestCameraSource::codeOutsideRegionIsNotReported() {
    // In the frame, but where the aspect fill cuts the picture off at the view's left edge.
    const QImage picture = pictureWithCodeIn(QRect(20, 240, 340, 240));
    m_source->videoSink()->setVideoFrame(SyntheticFrame::toVideoFrame(picture));
    waitForDecoded(1);
    QCOMPARE(m_codes->count(), 0);

    // The same picture searched whole does hold a readable code.
    m_source->setRegionOfInterest(QRectF());
    m_source->videoSink()->setVideoFrame(SyntheticFrame::toVideoFrame(picture));
    QTRY_COMPARE(m_codes->count(), 1);
}

void TestCameraSource::everyFrameHoldingACodeReports() {
    const QImage picture = pictureWithCodeIn(m_source->frameRegion(SyntheticFrame::cameraSize));
    for (int i = 1; i <= 3; ++i) {
        m_source->videoSink()->setVideoFrame(SyntheticFrame::toVideoFrame(picture));
        QTRY_COMPARE(m_codes->count(), i);
    }
}

void TestCameraSource::frameWithoutCodeReportsNothing() {
    QSignalSpy lost(m_source.get(), &CameraSource::codeLost);
    m_source->videoSink()->setVideoFrame(SyntheticFrame::toVideoFrame(SyntheticFrame::scene()));
    waitForDecoded(1);
    QCOMPARE(m_codes->count(), 0);
    QCOMPARE(lost.count(), 0); // nothing was in view, so nothing was lost
}

void TestCameraSource::codeLeavingTheViewIsReportedOnce() {
    QSignalSpy lost(m_source.get(), &CameraSource::codeLost);
    const QImage picture = pictureWithCodeIn(m_source->frameRegion(SyntheticFrame::cameraSize));
    m_source->videoSink()->setVideoFrame(SyntheticFrame::toVideoFrame(picture));
    waitForDecoded(1);
    for (qint64 decoded = 2; decoded <= 3; ++decoded) {
        m_source->videoSink()->setVideoFrame(SyntheticFrame::toVideoFrame(SyntheticFrame::scene()));
        waitForDecoded(decoded);
    }
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(m_codes->count(), 1);
}

void TestCameraSource::keepsOnlyTheNewestFrameWhileBusy() {
    // Frame n is a plain picture of grey level n; the stand-in decoder reads the level back as the code and
    // holds the worker on the first frame until the test lets it go.
    QSemaphore started;
    QSemaphore release;
    FrameDecodeWorker *worker = m_source->worker();
    worker->setDecodeFunction([&](const QImage &gray, const QRect &) -> std::optional<QString> {
        const int level = gray.constScanLine(0)[0];
        if (level == 1) {
            started.release();
            release.acquire();
        }
        return QString::number(level);
    });
    m_source->setRegionOfInterest(QRectF());
    auto frameOfLevel = [](int level) {
        QImage image(64, 48, QImage::Format_Grayscale8);
        image.fill(level);
        return SyntheticFrame::toVideoFrame(image);
    };

    m_source->videoSink()->setVideoFrame(frameOfLevel(1));
    QVERIFY(started.tryAcquire(1, 5000));
    for (int level = 2; level <= 40; ++level) {
        m_source->videoSink()->setVideoFrame(frameOfLevel(level));
        QCOMPARE(worker->pendingFrames(), 1);
    }
    QCOMPARE(worker->droppedFrames(), 38);
    release.release();

    waitForDecoded(2);
    QCOMPARE(worker->pendingFrames(), 0);
    QCOMPARE(m_codes->count(), 2);
    QCOMPARE(m_codes->at(0).at(0).toString(), QStringLiteral("1"));
    QCOMPARE(m_codes->at(1).at(0).toString(), QStringLiteral("40"));
}

void TestCameraSource::previewFeedsTheViewSize() {
    CameraPreview preview;
    preview.resize(320, 568);
    preview.setSource(m_source.get());
    QCOMPARE(m_source->viewSize(), QSizeF(320, 568));
    preview.resize(375, 667);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(m_source->viewSize(), phoneView);

    // The frame is converted off the main thread and arrives ready at the preview's size.
    m_source->videoSink()->setVideoFrame(SyntheticFrame::toVideoFrame(SyntheticFrame::scene()));
    QTRY_VERIFY(!preview.currentImage().isNull());
    QCOMPARE(preview.currentImage().size(), QSize(375, 667) * preview.devicePixelRatio());
    preview.repaint();
}

void TestCameraSource::previewPictureIsAspectFilledOffTheMainThread() {
    // A wide frame, black on the left and white on the right, shown in a square: its middle, both halves.
    QImage picture(200, 100, QImage::Format_Grayscale8);
    picture.fill(0);
    for (int y = 0; y < 100; ++y)
        std::fill_n(picture.scanLine(y) + 100, 100, uchar(255));
    PreviewFrameRenderer renderer;
    QThread thread;
    renderer.moveToThread(&thread);
    thread.start();
    QThread *emittedOn = nullptr;
    QImage image;
    connect(
        &renderer, &PreviewFrameRenderer::imageReady, this,
        [&](const QImage &ready) {
            emittedOn = QThread::currentThread();
            image = ready;
        },
        Qt::DirectConnection);
    renderer.setTargetSize(QSize(50, 50));
    renderer.submit(SyntheticFrame::toVideoFrame(picture, QVideoFrameFormat::Format_XRGB8888));
    QTRY_VERIFY(emittedOn != nullptr);
    thread.quit();
    thread.wait();
    QCOMPARE(emittedOn, &thread);
    QCOMPARE(image.size(), QSize(50, 50));
    QCOMPARE(qGray(image.pixel(5, 25)), 0);
    QCOMPARE(qGray(image.pixel(45, 25)), 255);
}

void TestCameraSource::withoutCameraIsUnavailable() {
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    QVERIFY(!m_source->isAvailable());
    m_source->start();
    QVERIFY(!m_source->isActive());
    QVERIFY(!m_source->isTorchSupported());
    QVERIFY(!m_source->setTorchOn(true));
    QVERIFY(!m_source->isTorchOn());
    m_source->stop();

    // Frames pushed into the sink are still decoded: the screen's pipeline does not depend on a device.
    m_source->videoSink()->setVideoFrame(frameWithCodeIn(m_source->frameRegion(SyntheticFrame::cameraSize)));
    QTRY_COMPARE(m_codes->count(), 1);
}

QTEST_MAIN(TestCameraSource)
#include "tst_camerasource.moc"
