#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationItem.h"
#include "platform/web/WebView.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/backend/FakeBackend.h"
#include "ui/shell/messages/MsgDetailViewController.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// The page a message links to: loaded in the web view, the busy HUD while it loads, the error HUD when it
// cannot.
class TestMsgDetailViewController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadsThePageWithTheBusyHud();
    void failedLoadShowsTheError();
    void onlyWebAddressesLoad();
    void leavingDismissesTheHud();

private:
    MsgDetailViewController *open(const QString &url);

    std::unique_ptr<AppHarness> m_harness;
};

void TestMsgDetailViewController::init() {
    AppHarness::Options options;
    options.durationScale = 1.0; // the error HUD's 1.5 s stays measurable
    m_harness = std::make_unique<AppHarness>(options);
    m_harness->setRoot(new ViewController);
}

void TestMsgDetailViewController::cleanup() {
    m_harness.reset();
}

MsgDetailViewController *TestMsgDetailViewController::open(const QString &url) {
    auto *detail = new MsgDetailViewController;
    detail->setWebUrl(url);
    m_harness->navigationController()->pushViewController(detail, false);
    AppHarness::settle();
    return detail;
}

void TestMsgDetailViewController::loadsThePageWithTheBusyHud() {
    FakeBackend backend;
    QVERIFY(backend.listen());
    backend.setReply("/notice/1.html", FakeBackend::Reply::raw(200, "<html><body>积分规则调整</body></html>",
                                                               "text/html; charset=utf-8")
                                           .delayed(300));
    MsgDetailViewController *detail = open(backend.baseUrl() + "/notice/1.html");
    QSignalSpy ended(detail, &MsgDetailViewController::loadEnded);
    // The bar names the page as the message's link did.
    QCOMPARE(m_harness->navigationController()->navigationBar()->titleText(), QString("信息详情"));
    QTRY_VERIFY(m_harness->hud().showing);
    QCOMPARE(m_harness->hud().status, QString("加载中..."));
    QVERIFY(m_harness->hud().blocksTouches);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().toBool(), true);
    QVERIFY(!m_harness->hud().showing);
    const QList<RecordedRequest> requests = backend.requests("/notice/1.html");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
}

void TestMsgDetailViewController::failedLoadShowsTheError() {
    QTcpServer closed; // a port that was free a moment ago: nothing answers there
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    MsgDetailViewController *detail = open(QString("http://127.0.0.1:%1/gone").arg(port));
    QSignalSpy ended(detail, &MsgDetailViewController::loadEnded);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().toBool(), false);
    const AppHarness::Hud hud = m_harness->hud();
    QVERIFY(hud.showing);
    QCOMPARE(hud.status, QString("加载错误!"));
    QCOMPARE(hud.mark, ProgressHUD::Mark::Error);
}

void TestMsgDetailViewController::onlyWebAddressesLoad() {
    MsgDetailViewController *detail = open("file:///etc/passwd");
    AppHarness::settle(200);
    QVERIFY(detail->webView()->url().isEmpty());
    QVERIFY(!m_harness->hud().showing);
}

void TestMsgDetailViewController::leavingDismissesTheHud() {
    MsgDetailViewController *detail = open("about:blank");
    detail->webViewDidStartLoad();
    QVERIFY(m_harness->hud().showing);
    m_harness->navigationController()->popViewController(false);
    AppHarness::settle();
    QVERIFY(!m_harness->hud().showing);
}

int main(int argc, char *argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    TestMsgDetailViewController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_msgdetailviewcontroller.moc"
