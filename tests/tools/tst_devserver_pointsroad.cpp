/*
 * Runs the points centre and then the scan screen inside an AppHarness against the development
 * back end, as a launched shop assistant whose balance is preset to 1000. The test types an amount
 * and catches the SMS code that the back end prints, using a temporary Qt message handler. It then
 * submits the exchange and confirms the alert. The header label, the stored "banlance" default and
 * the pushed scan screen must then all show 850.00.
 */
#include "DevServerFixture.h"

#include "app/AppDelegate.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/points/centre/IntegralViewController.h"
#include "ui/points/exchange/QXIntegralCenterViewController.h"
#include "ui/points/scan/ScanCodeViewController.h"

#include <QCameraDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {
// This is a namespace-scope global because a QtMessageHandler is a plain function pointer with no
// place for state; catchSmsCode fills it.
QString printedCode;

void catchSmsCode(QtMsgType, const QMessageLogContext &, const QString &line) {
    // Only the code line for this phone counts, and the text after the first ": " is kept.
    if (line.startsWith("SMS code for 13800000001: "))
        printedCode = line.section(": ", 1);
}
} // namespace

// A shop assistant exchanges points through the screens against the development back end: the points
// centre and then the scan screen show the lowered balance.
class TestDevServerPointsRoad : public QObject {
    Q_OBJECT
private slots:
    void anExchangeLowersTheBalanceOnTheCentreAndTheScanScreen() {
        DevServerFixture dev(AppHarness::Options{0.2, true});
        QVERIFY(dev.listening());
        AppHarness &harness = dev.harness();
        DevServer &server = dev.server();
        AppDelegate delegate;
        LaunchedApp::launchDelegate(delegate, 5000);
        UserDefaults::standard().setValues({{"userId", "10001"},
                                            {"userType", "1"},
                                            {"username", "13800000001"},
                                            {"shop_uuid", "s-20001"},
                                            {"unique_id", "u-10001"},
                                            {"type", "1"},
                                            {"terminalCode", "ZD330106001"}});
        // The balance is set before the centre is shown, so the first label read is 1000.00.
        server.data().balances[10001] = 1000;

        auto *centre = new IntegralViewController;
        centre->setIsPer("1");
        harness.setRoot(centre);
        QXIntegralCenterViewController *exchange = centre->integralCenterVC();
        QTRY_COMPARE(exchange->tableHeaderView()->labelIntegral()->text(), QString("1000.00"));
        QCOMPARE(UserDefaults::standard().stringForKey("banlance"), QString("1000.00"));

        QXIntegralCenterTableViewHeader *header = exchange->tableHeaderView();
        QTest::keyClicks(header->textFieldIntegral(), "150");
        // The catcher is installed only around the code request, and it is removed once a
        // 6-character code has arrived.
        const QtMessageHandler previous = qInstallMessageHandler(catchSmsCode);
        header->buttonGetVerifyCode()->click();
        QTRY_COMPARE(printedCode.size(), 6);
        qInstallMessageHandler(previous);
        QTest::keyClicks(header->textFieldVerifyCode(), printedCode);
        header->buttonExchange()->click();
        QTRY_VERIFY(AlertView::topVisible() && AlertView::topVisible()->message() == QString("兑换成功!"));
        harness.pressAlertButton("确定");
        // 1000 minus the 150 typed leaves 850.00, both on the label and in the "banlance" default.
        QTRY_COMPARE(header->labelIntegral()->text(), QString("850.00"));
        QCOMPARE(UserDefaults::standard().stringForKey("banlance"), QString("850.00"));

        auto *scan = new ScanCodeViewController;
        harness.navigationController()->pushViewController(scan, false);
        AppHarness::settle();
        // On a machine without a camera, an alert may cover the scan screen, so it is dismissed
        // within 2000 ms before the label is read.
        if (QMediaDevices::videoInputs().isEmpty() && harness.waitForAlert(2000))
            harness.pressAlertButton("确定");
        QCOMPARE(scan->integralLabel()->text(), QString("可用积分:850.00"));
    }
};

QTEST_MAIN(TestDevServerPointsRoad)
#include "tst_devserver_pointsroad.moc"
