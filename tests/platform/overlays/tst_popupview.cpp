/*
 * Tests PopupView through SamplePopup, which counts panel builds, backdrop taps and confirm
 * clicks, and which can withhold its default button. state() reads -1 while hidden and 0 while
 * shown. show, hide, showOrHide and toggle move between the two, and the panel is built once on
 * the first show and then reused. The tests cover geometry, fade timing under AppHarness time
 * scaling, the keyboard while shown and after hiding, backdrop taps, and removal together with an
 * owning QObject.
 */
#include "platform/overlays/OverlayLayer.h"
#include "platform/overlays/PopupView.h"
#include "tests/support/app/AppHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
class SamplePopup : public PopupView {
public:
    using PopupView::PopupView;
    // Counters read by the tests to see which hooks the base class called.
    int builds = 0;
    int backdropTaps = 0;
    int confirms = 0;
    // When false, defaultButton() offers none, so Enter must press nothing.
    bool offersDefault = true;
    QLineEdit *field = nullptr;
    QPushButton *confirm = nullptr;

protected:
    void buildPanel(QWidget *panel) override {
        ++builds;
        auto *column = new QVBoxLayout(panel);
        column->addWidget(new QLabel("筛选", panel));
        field = new QLineEdit(panel);
        column->addWidget(field);
        confirm = new QPushButton("确定", panel);
        QObject::connect(confirm, &QPushButton::clicked, [this] { ++confirms; });
        column->addWidget(confirm);
        // A fixed size lets the tests predict the panel's centred geometry.
        panel->setFixedSize(300, 200);
    }
    void backdropTapped() override { ++backdropTaps; }
    QAbstractButton *defaultButton() const override { return offersDefault ? confirm : nullptr; }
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
    void keysOfTheShownPopup_data();
    void keysOfTheShownPopup();
    void goesWithItsOwner();
};

void TestPopupView::keysOfTheShownPopup_data() {
    QTest::addColumn<bool>("inField");
    QTest::addColumn<bool>("offersDefault");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("confirms");
    // Escape reaches backdropTapped even from inside the field. Enter, or keypad Enter, clicks the
    // default button only when one is offered and enabled. A typed digit does neither.
    QTest::newRow("esc acts as a backdrop tap") << false << true << true << int(Qt::Key_Escape) << 1 << 0;
    QTest::newRow("esc in the field") << true << true << true << int(Qt::Key_Escape) << 1 << 0;
    QTest::newRow("enter presses the default button")
        << false << true << true << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("keypad enter in the field") << true << true << true << int(Qt::Key_Enter) << 0 << 1;
    QTest::newRow("enter, button disabled") << false << true << false << int(Qt::Key_Return) << 0 << 0;
    QTest::newRow("enter without a default button")
        << false << false << true << int(Qt::Key_Return) << 0 << 0;
    QTest::newRow("typing in the field") << true << true << true << int(Qt::Key_5) << 0 << 0;
}

void TestPopupView::keysOfTheShownPopup() {
    QFETCH(bool, inField);
    QFETCH(bool, offersDefault);
    QFETCH(bool, buttonEnabled);
    QFETCH(int, key);
    QFETCH(int, taps);
    QFETCH(int, confirms);
    AppHarness harness;
    QVERIFY(QTest::qWaitForWindowActive(harness.window()));
    SamplePopup popup;
    popup.offersDefault = offersDefault;
    popup.show();
    QCOMPARE(QApplication::focusWidget(), popup.view()); // the shown pop-up takes the keyboard
    // The button is enabled or disabled after show(), so its state is checked when the key
    // arrives, not when the popup was built.
    popup.confirm->setEnabled(buttonEnabled);
    if (inField)
        popup.field->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(popup.backdropTaps, taps);
    QCOMPARE(popup.confirms, confirms);

    // Hidden, it takes no keys.
    popup.hide();
    QTest::keyClick(popup.view(), Qt::Key_Escape);
    QTest::keyClick(popup.view(), Qt::Key_Return);
    QCOMPARE(popup.backdropTaps, taps);
    QCOMPARE(popup.confirms, confirms);
}

void TestPopupView::showRequestTogglesTheState() {
    AppHarness harness;
    SamplePopup popup;
    // Before the first show there is no view at all; it is built on demand.
    QCOMPARE(popup.state(), -1);
    QVERIFY(!popup.view());

    popup.showOrHide();
    QCOMPARE(popup.state(), 0);
    QWidget *panel = popup.panel();
    QVERIFY(popup.isInWindow());
    QCOMPARE(popup.view()->parentWidget(), harness.window());
    QCOMPARE(popup.view()->geometry(), harness.window()->rect());
    // The expected numbers take the window as 375×667. Integer division centres the 300×200 panel
    // at (37, 233).
    QCOMPARE(panel->geometry(), QRect(QPoint((375 - 300) / 2, (667 - 200) / 2), QSize(300, 200)));

    popup.showOrHide();
    QCOMPARE(popup.state(), -1);
    // With the default harness, hiding takes the view out at once. Under the fade options in
    // fadesAreScaled it lingers until the fade ends.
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
    // A second hide is harmless, and the state stays -1.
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
    // These options make the fades run at the given time scale.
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
    // The state turns -1 as soon as hide() is called, while the view stays in the window until the
    // fade-out ends and hidden is emitted.
    QVERIFY(popup.isInWindow()); // still fading
    QTRY_COMPARE(hidden.size(), 1);
    const qint64 fadeOut = clock.elapsed();
    QVERIFY(!popup.isInWindow());

    // A 5 ms slack below the scaled duration allows for timer rounding. At scale 0.1 each fade
    // must also finish under its full unscaled length.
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
    // The state is already -1 during the fade-out, so showOrHide shows again. The popup must reach
    // full opacity and stay in the window.
    popup.showOrHide();
    QCOMPARE(popup.state(), 0);
    QTRY_COMPARE(popup.opacity(), 1.0);
    QVERIFY(popup.isInWindow());
}

void TestPopupView::backdropTapReachesTheSubclass() {
    AppHarness harness;
    SamplePopup popup;
    popup.show();
    // (10, 10) lies well outside the centred panel, so it counts as a backdrop tap.
    QTest::mouseClick(popup.view(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(popup.backdropTaps, 1);
    QTest::mouseClick(popup.view(), Qt::LeftButton, {}, popup.panel()->geometry().center());
    QCOMPARE(popup.backdropTaps, 1);
    // A tap inside the panel is no backdrop tap. The popup stays shown because SamplePopup only
    // counts taps and never hides.
    QCOMPARE(popup.state(), 0);
}

void TestPopupView::goesWithItsOwner() {
    AppHarness harness;
    auto *owner = new QObject;
    auto *popup = new SamplePopup(owner);
    popup->show();
    QPointer<QWidget> view = popup->view();
    // Deleting the owner takes the popup and its view with it, and leaves no stale entry in the
    // overlay layer.
    delete owner;
    QVERIFY(view.isNull());
    QVERIFY(harness.window()->overlayLayer()->overlays().isEmpty());
}

QTEST_MAIN(TestPopupView)
#include "tst_popupview.moc"
