/*
 * Qt Test cases open the points centre screen over a fixture whose fake backend answers the
 * record, code-request and exchange paths, then drive the header's fields and buttons and check
 * rows, alerts, HUD state, the requests sent and navigation. Every case goes through open(), which
 * logs a user in, installs default replies and waits until the rows are filled. cleanup() stops
 * the fixture after each case and each data row, so replies and handlers set in one case never
 * reach the next. The record handler counts its calls in m_records: the first call gets the first
 * record, and any later call gets the reloaded one. The input filter and the whole-amount check
 * are also tested directly as static functions.
 */
#include "core/Clock.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/input/TextInputFilter.h"
#include "tests/points/PointsScreenFixture.h"
#include "tests/support/app/Contrast.h"
#include "ui/points/centre/IntegralViewController.h"
#include "ui/points/exchange/ConvertNoticeTableViewCell.h"
#include "ui/points/exchange/ConvertNoticeViewController.h"
#include "ui/points/exchange/QXIntegralCenterViewController.h"
#include "ui/points/lists/PointsAmount.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
// Given to the decimal filter as its rule's alert, and also expected from the screen's own zero
// and malformed-amount checks, so one string serves both.
const QString ZeroAlert = "兑换积分须大于零!";

// Every figure differs, so a row or a notice line that reads the wrong key shows.
QJsonObject personRecord() {
    // availableIntegral feeds the header label, not a row. The five limits (rate, smallest,
    // single, daily, monthly) appear only in the exchange notice.
    return {{"result", "success"},          {"availableIntegral", "1061.50"}, {"cashCountIntegral", "300"},
            {"cashCountMoney", "3.00"},     {"todayIntegral", "12.50"},       {"allIntegral", "5240.50"},
            {"convertAllIntegral", "4179"}, {"cashExchangeRate", "0.01"},     {"smallIntegral", "100"},
            {"singleIntegral", "2000"},     {"dayExchangeMoney", "5000"},     {"monthMoney", "20000"}};
}

// QJsonObject keeps its keys sorted, so this single-line form is fixed for a given record and can
// be matched exactly against the screen's log line.
QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

// Slots ending in _data supply the rows for the slot of the same name. The other private slots are
// cases, or cleanup, which runs after each of them.
class TestQXIntegralCenter : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { m_fixture.stop(); }

    // Each row edits `before` by replacing `length` characters at `start` with `replacement`, then
    // states whether the filter accepts the edit and which alert it gives. An empty alert means a
    // silent refusal or an acceptance.
    void decimalFilter_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("alert");
        QTest::newRow("point first") << "" << 0 << 0 << "." << false << "第一位不能为小数点！";
        // A digit after a lone "0" is refused with the rule's alert, so "05" can never be typed,
        // while "0." on the next row is allowed.
        QTest::newRow("leading zero") << "0" << 1 << 0 << "5" << false << ZeroAlert;
        QTest::newRow("zero point") << "0" << 1 << 0 << "." << true << "";
        QTest::newRow("second decimal") << "1.2" << 3 << 0 << "3" << true << "";
        // "1.23" plus "4" is refused silently: the filter allows at most two decimals.
        QTest::newRow("third decimal") << "1.23" << 4 << 0 << "4" << false << "";
        // With two decimals already present, even a digit in front of the point is refused. The
        // decimals are counted from the whole text, not from where the insertion happens.
        QTest::newRow("digit before the point of 1.23") << "1.23" << 0 << 0 << "5" << false << "";
        // "1.5" plus "0" is refused, but "1." plus "0" is taken. Only a zero in the second decimal
        // place is blocked.
        QTest::newRow("second decimal 0") << "1.5" << 3 << 0 << "0" << false << "";
        QTest::newRow("first decimal 0") << "1." << 2 << 0 << "0" << true << "";
        QTest::newRow("second point") << "1.5" << 3 << 0 << "." << false << "您已经输入过小数点了";
        // The point check looks at the current text, so a point is allowed again once the old one
        // is gone.
        QTest::newRow("point after deleting it") << "15" << 2 << 0 << "." << true << "";
        QTest::newRow("letter") << "1" << 1 << 0 << "a" << false << ZeroAlert;
        // Only the first character of an insertion is judged. "1abc" passes because "1" would,
        // which is why the whole-amount check below must catch it.
        QTest::newRow("paste judged by its first character") << "1" << 1 << 0 << "1abc" << true << "";
        QTest::newRow("ninth character") << "12345678" << 8 << 0 << "9" << true << "";
        // Nine characters are the limit. "12345678" plus "9" reaches nine and passes, while a
        // tenth character is refused.
        QTest::newRow("tenth character") << "123456789" << 9 << 0 << "1" << false << "";
        // A ten-character text refuses even a deletion that would leave nine. The length is judged
        // on the text as it stands.
        QTest::newRow("deletion beyond the limit") << "1234567890" << 9 << 1 << "" << false << "";
    }
    // The rule is decimalPoints(9, ZeroAlert): 9 is the length limit traced in the rows above, and
    // ZeroAlert is the text the rule returns as its alert.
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

    // Unlike the filter, this check judges the whole text. A trailing point ("12.") is well
    // formed, but a leading point, a leading zero before a digit, three decimals, exponents and
    // full-width digits are not.
    void wholeAmountCheck_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wellFormed");
        for (const char *good : {"0", "0.5", "150", "12.", "12.34"})
            QTest::newRow(good) << QString(good) << true;
        // The empty string is tagged "empty" so its row has a readable name. fromUtf8 decodes the
        // multi-byte full-width digit.
        for (const char *bad : {"", "1abc", "1.505", "05", ".5", "1.2.3", "1e3", "１"})
            QTest::newRow(bad[0] ? bad : "empty") << QString::fromUtf8(bad) << false;
    }
    void wholeAmountCheck() {
        QFETCH(QString, text);
        QFETCH(bool, wellFormed);
        QCOMPARE(PointsAmount::isWellFormed(text), wellFormed);
    }

    // `missing` lists keys to drop from the record, and `values` lists the six row values expected
    // afterwards. A dropped key shows as an empty value. Row 0 is "0.00" in both rows because it
    // is worked out from the typed points, which are empty here, not read from the record.
    void panelShowsEveryFigureInItsRow_data() {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("whole record")
            << QStringList() << QStringList{"0.00", "300", "3.00", "12.50", "5240.50", "4179"};
        QTest::newRow("keys missing show empty") << QStringList{"cashCountMoney", "convertAllIntegral"}
                                                 << QStringList{"0.00", "300", "", "12.50", "5240.50", ""};
    }
    // The titles are checked in order, so a reordered data source fails even when the values are
    // right.
    void panelShowsEveryFigureInItsRow() {
        QFETCH(QStringList, missing);
        QFETCH(QStringList, values);
        QJsonObject record = personRecord();
        for (const QString &key : missing)
            record.remove(key);
        QXIntegralCenterViewController *centre = open(record);
        QStringList titles;
        for (const QXIntegralCenterModel &row : centre->dataSource())
            titles << row.title;
        QCOMPARE(titles, QStringList({"兑换金额（元）：", "当日累计兑换积分：", "当日累计兑换金额（元）：",
                                      "今日积分：", "累计积分：", "累计兑换积分："}));
        QCOMPARE(centre->rowValues(), values);
        QCOMPARE(centre->tableHeaderView()->labelIntegral()->text(), QString("1061.50"));
    }

    // Row 0 is the typed points times cashExchangeRate: 150 × 0.01 = 1.50. Clearing the field by
    // select-all and Backspace brings it back to 0.00.
    void moneyFollowsTheTypedPoints() {
        QXIntegralCenterViewController *centre = open();
        QCOMPARE(centre->rowValues().size(), 6);
        QCOMPARE(centre->rowValues().at(0), QString("0.00"));
        QCOMPARE(centre->tableHeaderView()->labelIntegral()->text(), QString("1061.50"));
        FilteredLineEdit *points = centre->tableHeaderView()->textFieldIntegral();
        QTest::keyClicks(points, "150");
        QCOMPARE(centre->rowValues().at(0), QString("1.50"));
        points->selectAll();
        QTest::keyClick(points, Qt::Key_Backspace);
        QCOMPARE(centre->rowValues().at(0), QString("0.00"));
    }

    // "0." is well formed but zero, so tapping the button only alerts and leaves it enabled. "0.5"
    // starts the 59-second countdown, disables the button and sends the code request.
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
        // Its light grey keeps the countdown readable: 4.5:1 or more.
        const QImage shot = header->buttonGetVerifyCode()->grab().toImage();
        // The background is sampled six pixels in from the left edge at mid height. The text
        // colour is sought in the rectangle inset 6 by 4 from the button's edges.
        const QColor background = shot.pixelColor(6, shot.height() / 2);
        const QColor text = Contrast::textColour(shot, shot.rect().adjusted(6, 4, -6, -4), background);
        QVERIFY2(Contrast::ratio(text, background) >= 4.5,
                 qPrintable(QString("%1 on %2").arg(text.name(), background.name())));
        // The mobile sent is the username the fixture logged in with in open().
        QCOMPARE(m_fixture.waitForRequest("/mt/integerSms").fields, QJsonObject({{"mobile", "13800000001"}}));
    }

    // An empty field and a zero are told apart: each of "0", "0." and "0.0" gets the zero alert,
    // and the empty field gets its own prompt.
    void getCodeRefusesNoPointsOrZero_data() {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("alert");
        QTest::newRow("empty") << ""
                               << "请输入积分兑换数";
        for (const char *zero : {"0", "0.", "0.0"})
            QTest::newRow(zero) << QString(zero) << ZeroAlert;
    }
    void getCodeRefusesNoPointsOrZero() {
        QFETCH(QString, points);
        QFETCH(QString, alert);
        QXIntegralCenterViewController *centre = open();
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        QTest::keyClicks(header->textFieldIntegral(), points);
        QCOMPARE(header->textFieldIntegral()->text(), points);
        header->buttonGetVerifyCode()->click();
        QCOMPARE(m_fixture.alertText(), alert);
        QVERIFY(header->buttonGetVerifyCode()->isEnabled());
        QCOMPARE(header->buttonGetVerifyCode()->text(), QString("获取动态验证码"));
        AppHarness::settle(100);
        QCOMPARE(m_fixture.backend().requests("/mt/integerSms").size(), 0);
    }

    // insert() goes through the filter like a paste, so "1abc" stays in the field, and the
    // exchange button's whole-amount check rejects it with ZeroAlert.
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
        // The fields come from the login (userId, shop_uuid as shopCode, username as mobile) and
        // from the two fields, with a logType of "0".
        const RecordedRequest request = m_fixture.waitForRequest("/mt/integralChange");
        QCOMPARE(request.fields, QJsonObject({{"userId", "7"},
                                              {"integral", "0"},
                                              {"logType", "0"},
                                              {"shopCode", "s-1"},
                                              {"mobile", "13800000001"},
                                              {"validCode", "123456"}}));
        // The failed exchange is not retried: one request only.
        QCOMPARE(m_fixture.backend().requests("/mt/integralChange").size(), 1);
        // The refusal's msg from the default reply in open() is shown as the alert.
        QTRY_COMPARE(m_fixture.alertText(), QString("兑换积分不能小于100"));
        // The record is asked again either way; a refusal of that reload keeps the figures shown.
        QTRY_COMPARE(m_fixture.backend().requests("/mt/person/getIntegralIOS").size(), 2);
        QCOMPARE(centre->tableHeaderView()->labelIntegral()->text(), QString("1061.50"));
    }

    // Each row leaves one field empty and expects the alert that names it.
    void emptyFieldsAreNamedBeforeAnythingIsSent_data() {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("alert");
        QTest::newRow("no points") << ""
                                   << "123456"
                                   << "请输入积分兑换数";
        QTest::newRow("no code") << "150"
                                 << ""
                                 << "请输入动态验证码";
    }
    // No exchange request is made and no HUD is shown, so the empty checks run before the busy HUD
    // appears.
    void emptyFieldsAreNamedBeforeAnythingIsSent() {
        QFETCH(QString, points);
        QFETCH(QString, code);
        QFETCH(QString, alert);
        QXIntegralCenterViewController *centre = open();
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        QTest::keyClicks(header->textFieldIntegral(), points);
        QTest::keyClicks(header->textFieldVerifyCode(), code);
        header->buttonExchange()->click();
        QCOMPARE(m_fixture.alertText(), alert);
        AppHarness::settle(100);
        QCOMPARE(m_fixture.backend().requests("/mt/integralChange").size(), 0);
        QVERIFY(!m_fixture.harness().hud().showing);
    }

    void successfulExchangeReloadsAndLogsTheRecord() {
        // The reloaded record differs from the first in the available points and the total
        // converted, so the test can tell that a reload happened.
        QJsonObject reloaded = personRecord();
        reloaded.insert("availableIntegral", "911.50");
        reloaded.insert("convertAllIntegral", "4329");
        QXIntegralCenterViewController *centre = open(personRecord(), reloaded);
        m_fixture.backend().setReply("/mt/integralChange",
                                     BackendReply::json(QJsonObject{{"result", "success"}, {"msg", ""}}));
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        QTest::keyClicks(header->textFieldIntegral(), "150");
        QTest::keyClicks(header->textFieldVerifyCode(), "654321");
        // Registered before the click, so the info line logged with the reloaded record is
        // expected rather than printed.
        QTest::ignoreMessage(QtInfoMsg, qPrintable("个人积分信息=" + compact(reloaded)));
        header->buttonExchange()->click();
        // The busy HUD is up and blocks touches right after the tap, before any reply arrives.
        QCOMPARE(m_fixture.harness().hud().status, QString("正在加载..."));
        QVERIFY(m_fixture.harness().hud().blocksTouches);
        QTRY_COMPARE(m_fixture.alertText(), QString("兑换成功!"));
        QCOMPARE(m_fixture.harness().visibleAlert()->title(), QString("提示"));
        QVERIFY(!m_fixture.harness().hud().showing);
        QTRY_COMPARE(header->labelIntegral()->text(), QString("911.50"));
        QCOMPARE(centre->rowValues().at(5), QString("4329"));
        // The new available points are also stored under the "banlance" key.
        QCOMPARE(UserDefaults::standard().stringForKey("banlance"), QString("911.50"));
        // The fields keep what was typed.
        QCOMPARE(header->textFieldIntegral()->text(), QString("150"));
        QCOMPARE(header->textFieldVerifyCode()->text(), QString("654321"));
    }

    // `recordRequests` counts record requests after the failure. A value of 1 is only the load
    // made by open(), so neither failure reloads the record.
    void failuresShowTheirHudForTheirTime_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("recordRequests");
        QTest::newRow("code request") << "/mt/integerSms"
                                      << "网络不稳定，请重新获取!" << 1;
        QTest::newRow("exchange") << "/mt/integralChange"
                                  << "网络异常，请重新操作!" << 1;
    }
    // Both failures are raw 500 replies. The case checks the error HUD's text, its mark and a
    // 1.5-second display time, and that the typed points stay in the field.
    void failuresShowTheirHudForTheirTime() {
        QFETCH(QString, path);
        QFETCH(QString, status);
        QFETCH(int, recordRequests);
        QXIntegralCenterViewController *centre = open();
        AppHarness::freezeClock();
        m_fixture.backend().setReply(path, BackendReply::raw(500, "down"));
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        QTest::keyClicks(header->textFieldIntegral(), "0.5");
        if (path == "/mt/integerSms") {
            header->buttonGetVerifyCode()->click();
        } else {
            QTest::keyClicks(header->textFieldVerifyCode(), "123456");
            header->buttonExchange()->click();
        }
        QTRY_COMPARE(m_fixture.harness().hud().status, status);
        QCOMPARE(m_fixture.harness().hud().mark, ProgressHUD::Mark::Error);
        QCOMPARE(AppHarness::hudSeconds(), 1.5);
        QCOMPARE(header->textFieldIntegral()->text(), QString("0.5"));
        AppHarness::settle(100);
        QCOMPARE(m_fixture.backend().requests("/mt/person/getIntegralIOS").size(), recordRequests);
        // A failed code request leaves the countdown running; a failed exchange gives its button back.
        QCOMPARE(header->buttonGetVerifyCode()->isEnabled(), path != "/mt/integerSms");
        QVERIFY(header->buttonExchange()->isEnabled());
    }

    void aSecondExchangeWaitsForTheFirst() {
        // A failed code request puts its error HUD in the place of the busy one while the exchange runs.
        QXIntegralCenterViewController *centre = open();
        m_fixture.backend().setReply("/mt/integerSms", BackendReply::raw(500, "down").delayed(300));
        m_fixture.backend().setReply(
            "/mt/integralChange",
            BackendReply::json(QJsonObject{{"result", "fail"}, {"msg", "验证码错误"}}).delayed(1500));
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        QTest::keyClicks(header->textFieldIntegral(), "150");
        header->buttonGetVerifyCode()->click();
        QTest::keyClicks(header->textFieldVerifyCode(), "123456");
        header->buttonExchange()->click();
        QTRY_COMPARE(m_fixture.harness().hud().status, QString("网络不稳定，请重新获取!"));
        // Neither this tap nor Return in the code field, which also starts an exchange, adds a
        // request while the first is pending. The count below stays at one.
        header->buttonExchange()->click();
        QTest::keyClick(header->textFieldVerifyCode(), Qt::Key_Return);
        QTRY_COMPARE(m_fixture.alertText(), QString("验证码错误"));
        QCOMPARE(m_fixture.backend().requests("/mt/integralChange").size(), 1);
        // Once the delayed refusal arrives, the exchange button is enabled again.
        QVERIFY(header->buttonExchange()->isEnabled());
    }

    // Under the busy HUD of an exchange that was sent, back (Esc, Alt+Left, the back button) does nothing:
    // the exchange is not abandoned, and the user sees how it ended. A screen that only reads may be left.
    void backWaitsForAnExchangeButNotForARead_data() {
        // `pending` chooses what is in flight. `top` is the name of the screen expected on top
        // afterwards: "centre" is the objectName set in open(), and "home" is the name the screen
        // was shown over.
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QString>("top");
        QTest::newRow("an exchange") << "exchange"
                                     << "centre";
        QTest::newRow("the points record") << "record"
                                           << "home";
    }
    void backWaitsForAnExchangeButNotForARead() {
        QFETCH(QString, pending);
        QFETCH(QString, top);
        QXIntegralCenterViewController *centre = open();
        // Waiting for the window to be active lets the key events below reach their targets.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture.harness().window()));
        m_fixture.backend().setReply(
            "/mt/integralChange",
            BackendReply::json(QJsonObject{{"result", "success"}, {"msg", ""}}).delayed(1500));
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        if (pending == "exchange") {
            header->textFieldIntegral()->setFocus();
            QTest::keyClicks(header->textFieldIntegral(), "150");
            header->textFieldVerifyCode()->setFocus();
            QTest::keyClicks(header->textFieldVerifyCode(), "654321");
            // Return in the code field sends the exchange. The delayed success reply keeps it
            // pending during the back attempts.
            QTest::keyClick(header->textFieldVerifyCode(), Qt::Key_Return);
            QVERIFY(m_fixture.waitForRequest("/mt/integralChange").fields.contains("integral"));
        } else {
            // This replaces open()'s handler for the record path, so the reload stays pending for
            // 1.5 s and m_records stops counting.
            m_fixture.backend().setHandler("/mt/person/getIntegralIOS", [](const RecordedRequest &) {
                return BackendReply::json(personRecord()).delayed(1500);
            });
            ProgressHUD::show("加载中...");
            centre->getPersonIntegral();
            // Waits for the second request on the record path; the first was made by open().
            QVERIFY(m_fixture.waitForRequest("/mt/person/getIntegralIOS", 2).fields.contains("userId"));
        }
        QVERIFY(m_fixture.harness().hud().blocksTouches);
        PhoneWindow *window = m_fixture.harness().window();
        QAbstractButton *back = window->shownBackButton();
        QVERIFY(back);
        // The back button's centre is taken in window coordinates before any back attempt.
        const QPoint backAt = back->mapTo(window, back->rect().center());
        // Esc goes to the focused widget, or to the window when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        // Clicking through the window handle delivers the press to whatever widget lies at that
        // point, not straight to the button.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, backAt);
        AppHarness::settle(100);
        QCOMPARE(m_fixture.harness().topName(), top);
        if (pending == "record")
            return;
        // In the exchange case the HUD is still up after all three back attempts.
        QVERIFY(m_fixture.harness().hud().showing);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.alertText(), QString("兑换成功!"), 5000);
        // Return goes to the focused widget and dismisses the success alert before Esc is tried
        // again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The exchange over, Esc goes back.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        QTRY_COMPARE(m_fixture.harness().topName(), QString("home"));
    }

    void countdownEndsWithTheButtonBack() {
        QXIntegralCenterViewController *centre = open();
        QXIntegralCenterTableViewHeader *header = centre->tableHeaderView();
        // This lets the whole 59-second countdown end within QTRY_VERIFY's default timeout.
        Clock::setScale(0.002); // a second of the countdown lasts 2 ms
        QTest::keyClicks(header->textFieldIntegral(), "0.5");
        header->buttonGetVerifyCode()->click();
        QCOMPARE(header->buttonGetVerifyCode()->text(), QString("59秒后重新获取"));
        QVERIFY(!header->buttonGetVerifyCode()->isEnabled());
        QTRY_VERIFY(header->buttonGetVerifyCode()->isEnabled());
        QCOMPARE(header->buttonGetVerifyCode()->text(), QString("获取动态验证码"));
        // The header's remaining time is 0 once the idle caption returns.
        QCOMPARE(header->timeLeft(), 0);
        // Idle again: another tap starts another countdown and another request.
        header->buttonGetVerifyCode()->click();
        QCOMPARE(header->buttonGetVerifyCode()->text(), QString("59秒后重新获取"));
        QTRY_COMPARE(m_fixture.backend().requests("/mt/integerSms").size(), 2);
    }

    // The limits shown are read from the record held at the moment of the tap, not from the record
    // as first loaded.
    void exchangeNoticeShowsTheLimitsOfTheRecordAtTheTap() {
        QXIntegralCenterViewController *centre = open();
        centre->tableHeaderView()->buttonIntegralInfo()->click();
        auto *notice = m_fixture.harness().waitForTop<ConvertNoticeViewController>();
        QVERIFY(notice);
        QCOMPARE(notice->title(), QString("兑换须知"));
        QCOMPARE(noticeRows(notice),
                 QStringList({"兑换比率 ：|0.01", "最小兑换积分 ：|100", "单笔最大兑换积分 ：|2000",
                              "单日最大兑换积分 ：|5000", "当月最大兑换积分 ：|20000"}));
        QWidget *table = notice->convertTableView();
        // The table's tag property is expected to be 3, and it fills the width down to 50 pixels
        // above the window's bottom.
        QCOMPARE(table->property("tag").toInt(), 3);
        QCOMPARE(table->geometry(), QRect(0, 0, notice->width(), notice->window()->height() - 50));
        // Below its five rows the table shows its own grey, not the screen's.
        const QImage drawn = notice->grab().toImage();
        // The sample point is 40 pixels below the five cells, which falls in the table's empty
        // area.
        QCOMPARE(drawn.pixelColor(notice->width() / 2, 5 * ConvertNoticeTableViewCell::Height + 40),
                 QColor(231, 231, 231));

        notice->backButtonPressed();
        QTRY_VERIFY(!qobject_cast<ConvertNoticeViewController *>(m_fixture.harness().topViewController()));
        QJsonObject changed = personRecord();
        changed.insert("smallIntegral", "50");
        // The record is replaced through setIntegralDic without a reload. The second tap must show
        // 50 as the smallest amount.
        centre->setIntegralDic(changed);
        centre->tableHeaderView()->buttonIntegralInfo()->click();
        notice = m_fixture.harness().waitForTop<ConvertNoticeViewController>();
        QVERIFY(notice);
        QCOMPARE(noticeRows(notice).at(1), QString("最小兑换积分 ：|50"));
    }

    // The letter is dropped and the six-digit limit cuts "1234567" to "123456".
    void codeFieldTakesSixDigits() {
        QXIntegralCenterViewController *centre = open();
        FilteredLineEdit *code = centre->tableHeaderView()->textFieldVerifyCode();
        QTest::keyClicks(code, "12a34567");
        QCOMPARE(code->text(), QString("123456"));
    }

private:
    // The first record, then the reloaded one (by default a refusal).
    QXIntegralCenterViewController *open(const QJsonObject &first = personRecord(),
                                         const QJsonObject &reloaded = QJsonObject{{"result", "fail"},
                                                                                   {"msg", "系统繁忙"}}) {
        // The login values feed the requests: userId, username as mobile, and shop_uuid as
        // shopCode. If start fails, the function returns null.
        if (!m_fixture.start(
                {{"userId", "7"}, {"userType", "1"}, {"username", "13800000001"}, {"shop_uuid", "s-1"}}))
            return nullptr;
        // Reset so each case's first record request gets `first`.
        m_records = 0;
        m_fixture.backend().setHandler("/mt/person/getIntegralIOS",
                                       [this, first, reloaded](const RecordedRequest &) {
                                           // Request 1 gets `first`, and requests 2, 3 and later
                                           // get `reloaded`.
                                           return BackendReply::json(++m_records == 1 ? first : reloaded);
                                       });
        // Default replies: the code request succeeds, and the exchange is refused with a
        // minimum-amount message that tests can override.
        m_fixture.backend().setReply("/mt/integerSms",
                                     BackendReply::json(QJsonObject{{"result", "success"}}));
        m_fixture.backend().setReply(
            "/mt/integralChange",
            BackendReply::json(QJsonObject{{"result", "fail"}, {"msg", "兑换积分不能小于100"}}));
        // The centre is reached through its containing screen, which is named "centre" and shown
        // over "home" so navigation can be read by name.
        auto *screen = new IntegralViewController;
        screen->setObjectName("centre");
        screen->setIsPer("1");
        m_fixture.harness().showOver(screen, "home");
        QXIntegralCenterViewController *centre = screen->integralCenterVC();
        // Waits up to 5 s for the first record to fill the rows. On timeout it only warns and
        // still returns the centre, so the case's own checks report the failure.
        if (!QTest::qWaitFor([centre] { return !centre->rowValues().isEmpty(); }, 5000))
            qWarning("the points record never came");
        return centre;
    }

    // Each row of the notice as "name|value", top to bottom.
    static QStringList noticeRows(ConvertNoticeViewController *notice) {
        QList<ConvertNoticeTableViewCell *> cells = notice->findChildren<ConvertNoticeTableViewCell *>();
        // Sorted by y so the list reads top to bottom, whatever order findChildren returns the
        // cells in.
        std::sort(cells.begin(), cells.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        QStringList rows;
        for (ConvertNoticeTableViewCell *cell : cells)
            rows << cell->nameLabel()->text() + "|" + cell->valueLabel()->text();
        return rows;
    }

    // Started in open() and stopped in cleanup(). It owns the fake backend, the harness window and
    // the HUD and alert state the cases read.
    PointsScreenFixture m_fixture;
    // The number of record requests since the last open(). It is read and incremented by the
    // handler installed there.
    int m_records = 0;
};

// QTEST_MAIN supplies main() with an application object for the widgets. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestQXIntegralCenter)
#include "tst_qxintegralcenter.moc"
