#include "platform/input/FilteredLineEdit.h"
#include "platform/input/TextInputFilter.h"
#include "tests/points/PointsScreenFixture.h"
#include "ui/points/centre/IntegralViewController.h"
#include "ui/points/exchange/QXIntegralCenterViewController.h"
#include "ui/points/lists/PointsAmount.h"

#include <QLabel>
#include <QPushButton>

namespace {
const QString ZeroAlert = "兑换积分须大于零!";

QJsonObject personRecord() {
    return {{"result", "success"},
            {"availableIntegral", "1061.50"},
            {"cashExchangeRate", "0.01"},
            {"todayIntegral", "12.00"},
            {"allIntegral", "5240.50"}};
}
} // namespace

class TestQXIntegralCenter : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { m_fixture.stop(); }

    void decimalFilter_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("alert");
        QTest::newRow("point first") << "" << 0 << 0 << "." << false << "第一位不能为小数点！";
        QTest::newRow("leading zero") << "0" << 1 << 0 << "5" << false << ZeroAlert;
        QTest::newRow("zero point") << "0" << 1 << 0 << "." << true << "";
        QTest::newRow("second decimal") << "1.2" << 3 << 0 << "3" << true << "";
        QTest::newRow("third decimal") << "1.23" << 4 << 0 << "4" << false << "";
        QTest::newRow("digit before the point of 1.23") << "1.23" << 0 << 0 << "5" << false << "";
        QTest::newRow("second decimal 0") << "1.5" << 3 << 0 << "0" << false << "";
        QTest::newRow("first decimal 0") << "1." << 2 << 0 << "0" << true << "";
        QTest::newRow("second point") << "1.5" << 3 << 0 << "." << false << "您已经输入过小数点了";
        QTest::newRow("point after deleting it") << "15" << 2 << 0 << "." << true << "";
        QTest::newRow("letter") << "1" << 1 << 0 << "a" << false << ZeroAlert;
        QTest::newRow("paste judged by its first character") << "1" << 1 << 0 << "1abc" << true << "";
        QTest::newRow("ninth character") << "12345678" << 8 << 0 << "9" << true << "";
        QTest::newRow("tenth character") << "123456789" << 9 << 0 << "1" << false << "";
        QTest::newRow("deletion beyond the limit") << "1234567890" << 9 << 1 << "" << false << "";
    }
    void decimalFilter() {
        QFETCH(QString, before);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, replacement);
        QFETCH(bool, accepted);
        QFETCH(QString, alert);
        const TextInputVerdict verdict = TextInputFilter::shouldChangeCharacters(
            before, start, length, replacement, TextInputRule::decimalPoints(9, ZeroAlert));
        QCOMPARE(verdict.accepted, accepted);
        QCOMPARE(verdict.alert, alert);
    }

    void wholeAmountCheck_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wellFormed");
        for (const char *good : {"0", "0.5", "150", "12.", "12.34"})
            QTest::newRow(good) << QString(good) << true;
        for (const char *bad : {"", "1abc", "1.505", "05", ".5", "1.2.3", "1e3", "１"})
            QTest::newRow(bad[0] ? bad : "empty") << QString::fromUtf8(bad) << false;
    }
    void wholeAmountCheck() {
        QFETCH(QString, text);
        QFETCH(bool, wellFormed);
        QCOMPARE(PointsAmount::isWellFormed(text), wellFormed);
    }

    void moneyFollowsTheTypedPoints() {
        QXIntegralCenterViewController *centre = open();
        QCOMPARE(centre->rowValues().size(), 6);
        QCOMPARE(centre->rowValues().at(0), QString("0.00"));
        QCOMPARE(centre->rowValues().at(1), QString()); // a key the record lacks shows empty
        QCOMPARE(centre->tableHeaderView()->labelIntegral()->text(), QString("1061.50"));
        FilteredLineEdit *points = centre->tableHeaderView()->textFieldIntegral();
        QTest::keyClicks(points, "150");
        QCOMPARE(centre->rowValues().at(0), QString("1.50"));
        points->selectAll();
        QTest::keyClick(points, Qt::Key_Backspace);
        QCOMPARE(centre->rowValues().at(0), QString("0.00"));
    }

    void getCodeChecksThePointsThenCountsDownAndSends() {
        QXIntegralCenterViewController *centre = open();
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        header->textFieldIntegral()->setText("0.");
        header->buttonGetVerifyCode()->click();
        QCOMPARE(m_fixture.alertText(), ZeroAlert);
        QVERIFY(header->buttonGetVerifyCode()->isEnabled());
        m_fixture.harness().pressAlertButton("确定");

        header->textFieldIntegral()->setText("0.5");
        header->buttonGetVerifyCode()->click();
        QVERIFY(!header->buttonGetVerifyCode()->isEnabled());
        QCOMPARE(header->buttonGetVerifyCode()->text(), QString("59秒后重新获取"));
        QCOMPARE(m_fixture.waitForRequest("/mt/integerSms").fields, QJsonObject({{"mobile", "13800000001"}}));
    }

    void exchangeSendsTheTypedFiguresAndRefusesAMalformedPaste() {
        QXIntegralCenterViewController *centre = open();
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        header->textFieldIntegral()->insert("1abc"); // a paste: the filter looks at "1" alone
        QCOMPARE(header->textFieldIntegral()->text(), QString("1abc"));
        header->textFieldVerifyCode()->insert("123456");
        header->buttonExchange()->click();
        QCOMPARE(m_fixture.alertText(), ZeroAlert);
        m_fixture.harness().pressAlertButton("确定");

        header->textFieldIntegral()->setText("0"); // the zero test belongs to the get-code button
        header->buttonExchange()->click();
        const RecordedRequest request = m_fixture.waitForRequest("/mt/integralChange");
        QCOMPARE(request.fields, QJsonObject({{"userId", "7"},
                                              {"integral", "0"},
                                              {"logType", "0"},
                                              {"shopCode", "s-1"},
                                              {"mobile", "13800000001"},
                                              {"validCode", "123456"}}));
        QCOMPARE(m_fixture.backend().requests("/mt/integralChange").size(), 1);
        QTRY_COMPARE(m_fixture.alertText(), QString("兑换积分不能小于100"));
        // The record is asked again either way; a refusal of that reload keeps the figures shown.
        QTRY_COMPARE(m_fixture.backend().requests("/mt/person/getIntegralIOS").size(), 2);
        QCOMPARE(centre->tableHeaderView()->labelIntegral()->text(), QString("1061.50"));
    }

    void codeFieldTakesSixDigits() {
        QXIntegralCenterViewController *centre = open();
        FilteredLineEdit *code = centre->tableHeaderView()->textFieldVerifyCode();
        QTest::keyClicks(code, "12a34567");
        QCOMPARE(code->text(), QString("123456"));
    }

private:
    QXIntegralCenterViewController *open() {
        if (!m_fixture.start(
                {{"userId", "7"}, {"userType", "1"}, {"username", "13800000001"}, {"shop_uuid", "s-1"}}))
            return nullptr;
        m_records = 0;
        m_fixture.backend().setHandler("/mt/person/getIntegralIOS", [this](const RecordedRequest &) {
            // The first record, then refusals.
            return BackendReply::json(
                ++m_records == 1 ? personRecord() : QJsonObject{{"result", "fail"}, {"msg", "系统繁忙"}});
        });
        m_fixture.backend().setReply("/mt/integerSms",
                                     BackendReply::json(QJsonObject{{"result", "success"}}));
        m_fixture.backend().setReply(
            "/mt/integralChange",
            BackendReply::json(QJsonObject{{"result", "fail"}, {"msg", "兑换积分不能小于100"}}));
        auto *screen = new IntegralViewController;
        screen->setIsPer("1");
        m_fixture.harness().setRoot(screen);
        QXIntegralCenterViewController *centre = screen->integralCenterVC();
        if (!QTest::qWaitFor([centre] { return !centre->rowValues().isEmpty(); }, 5000))
            qWarning("the points record never came");
        return centre;
    }

    PointsScreenFixture m_fixture;
    int m_records = 0;
};

QTEST_MAIN(TestQXIntegralCenter)
#include "tst_qxintegralcenter.moc"
