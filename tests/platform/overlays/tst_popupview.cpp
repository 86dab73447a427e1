#include "platform/overlays/OverlayLayer.h"
#include "platform/overlays/PopupView.h"
#include "tests/support/app/AppHarness.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
class SamplePopup : public PopupView {
public:
    using PopupView::PopupView;
    int builds = 0;
    int backdropTaps = 0;

protected:
    void buildPanel(QWidget *panel) override {
        ++builds;
        auto *column = new QVBoxLayout(panel);
        column->addWidget(new QLabel("筛选", panel));
        panel->setFixedSize(300, 200);
    }
    void backdropTapped() override { ++backdropTaps; }
};
} // namespace

class TestPopupView : public QObject {
    Q_OBJECT
private slots:
    void showRequestTogglesTheState();
    void fadesAreScaled_data();
    void fadesAreScaled();
    void showDuringFadeOutStays();
    void backdropTapReachesTheSubclass();
    void goesWithItsOwner();
};

void TestPopupView::showRequestTogglesTheState() {
    AppHarness harness;
    SamplePopup popup;
    QCOMPARE(popup.state(), -1);
    QVERIFY(!popup.view());

    popup.showOrHide();
    QCOMPARE(popup.state(), 0);
    QWidget *panel = popup.panel();
    QVERIFY(popup.isInWindow());
    QCOMPARE(popup.view()->parentWidget(), harness.window());
    QCOMPARE(popup.view()->geometry(), harness.window()->rect());
    QCOMPARE(panel->geometry(), QRect(QPoint((375 - 300) / 2, (667 - 200) / 2), QSize(300, 200)));

    popup.showOrHide();
    QCOMPARE(popup.state(), -1);
    QVERIFY(!popup.isInWindow());
    QVERIFY(!harness.window()->overlayLayer()->contains(popup.view()));

    popup.toggle();
    QCOMPARE(popup.state(), 0);
    // Built once and reused.
    QCOMPARE(popup.panel(), panel);
    QCOMPARE(popup.builds, 1);
    popup.show();
    QCOMPARE(popup.state(), 0);
    popup.hide();
    popup.hide();
    QCOMPARE(popup.state(), -1);
}

void TestPopupView::fadesAreScaled_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("real durations") << 1.0;
    QTest::newRow("scaled to a tenth") << 0.1;
}

void TestPopupView::fadesAreScaled() {
    QFETCH(double, scale);
    AppHarness harness(AppHarness::Options{scale, true});
    SamplePopup popup;
    QSignalSpy hidden(&popup, &PopupView::hidden);

    QElapsedTimer clock;
    clock.start();
    popup.show();
    QVERIFY(popup.opacity() < 1.0);
    QTRY_COMPARE(popup.opacity(), 1.0);
    const qint64 fadeIn = clock.elapsed();

    clock.restart();
    popup.hide();
    QCOMPARE(popup.state(), -1);
    QVERIFY(popup.isInWindow()); // still fading
    QTRY_COMPARE(hidden.size(), 1);
    const qint64 fadeOut = clock.elapsed();
    QVERIFY(!popup.isInWindow());

    QVERIFY2(fadeIn >= PopupView::FadeInMs * scale - 5, qPrintable(QString::number(fadeIn)));
    QVERIFY2(fadeOut >= PopupView::FadeOutMs * scale - 5, qPrintable(QString::number(fadeOut)));
    if (scale < 1.0) {
        QVERIFY2(fadeIn < PopupView::FadeInMs, qPrintable(QString::number(fadeIn)));
        QVERIFY2(fadeOut < PopupView::FadeOutMs, qPrintable(QString::number(fadeOut)));
    }
}

void TestPopupView::showDuringFadeOutStays() {
    AppHarness harness(AppHarness::Options{1.0, true});
    SamplePopup popup;
    popup.show();
    popup.hide();
    popup.showOrHide();
    QCOMPARE(popup.state(), 0);
    QTRY_COMPARE(popup.opacity(), 1.0);
    QVERIFY(popup.isInWindow());
}

void TestPopupView::backdropTapReachesTheSubclass() {
    AppHarness harness;
    SamplePopup popup;
    popup.show();
    QTest::mouseClick(popup.view(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(popup.backdropTaps, 1);
    QTest::mouseClick(popup.view(), Qt::LeftButton, {}, popup.panel()->geometry().center());
    QCOMPARE(popup.backdropTaps, 1);
    QCOMPARE(popup.state(), 0);
}

void TestPopupView::goesWithItsOwner() {
    AppHarness harness;
    auto *owner = new QObject;
    auto *popup = new SamplePopup(owner);
    popup->show();
    QPointer<QWidget> view = popup->view();
    delete owner;
    QVERIFY(view.isNull());
    QVERIFY(harness.window()->overlayLayer()->overlays().isEmpty());
}

QTEST_MAIN(TestPopupView)
#include "tst_popupview.moc"
