/*
 * Tests the helpers in Utils and the widgets and services they use: input rules for phone numbers
 * and passwords, the two JSON readers and their warnings, the verification-code countdown on a
 * label and button, device model names, day comparison, the one-button alert and the
 * required-options request. Warnings are caught with a Qt message handler that stores lines in a
 * static list. Countdown tests speed up Clock with setScale, and the cleanup slot resets the scale
 * and ProgressHUD after every test function. requiredOptions runs against a FakeBackend whose
 * reply is delayed, so the screen object can be deleted while the request is still pending.
 */
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "net/BaseEngine.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "tests/support/app/Contrast.h"
#include "tests/support/backend/FakeBackend.h"
#include "ui/shell/common/CountdownTimer.h"
#include "ui/shell/common/DeviceModel.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/Utils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cmath>

namespace {
// A function-local static, so the list exists before the first handler call and is shared by every
// reader checked.
QStringList &capturedWarnings() {
    static QStringList lines;
    return lines;
}

// Only warnings are stored; debug and info lines from the readers do not change the count.
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtWarningMsg)
        capturedWarnings() << message;
}
} // namespace

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function, so a scale set by a countdown test does not slow or speed up
    // the next one.
    void cleanup() {
        Clock::setScale(1.0);
        ProgressHUD::reset();
    }

    void phoneRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("138") << "13800138000" << true;
        QTest::newRow("170") << "17012345678" << true;
        QTest::newRow("145") << "14512345678" << true;
        QTest::newRow("189") << "18912345678" << true;
        // Accepted second digits in these rows are 3, 4, 7 and 8; 2 and 6 are refused.
        QTest::newRow("second digit 2") << "12345678901" << false;
        QTest::newRow("second digit 6") << "16612345678" << false;
        QTest::newRow("10 digits") << "1380013800" << false;
        QTest::newRow("12 digits") << "138001380001" << false;
        // A trailing line feed is refused, so the rule has to match the whole string.
        QTest::newRow("trailing line feed") << "13800138000\n" << false;
        QTest::newRow("letters") << "1380013800a" << false;
        QTest::newRow("empty") << "" << false;
    }

    void phoneRule() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(Utils::checkPhoneNumInput(text), accepted);
    }

    void passwordRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("8 with digit and letter") << "abcdefg1" << true;
        QTest::newRow("long mixed") << "Passw0rd!@#中文" << true;
        QTest::newRow("digits only") << "12345678" << false;
        QTest::newRow("letters only") << "abcdefgh" << false;
        QTest::newRow("7 characters") << "abc1234" << false;
        QTest::newRow("8 valid plus line feed") << "abcd1234\n" << false;
        QTest::newRow("line feed inside") << "abcd\n1234" << false;
        // Chinese characters do not count as letters: a digit plus non-Latin characters fails.
        QTest::newRow("non-Latin letters only with digit") << "密码密码密码密1" << false;
    }

    void passwordRule() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(Utils::checkPassWorldInput(text), accepted);
    }

    void jsonReaders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("expected");
        QTest::addColumn<int>("logLines");
        const QJsonArray list{QJsonObject{{"dicName", "identity_terminal"}, {"dicValue", 1}}};
        QTest::newRow("list") << R"([{"dicName":"identity_terminal","dicValue":1}])" << QJsonValue(list) << 0;
        QTest::newRow("object") << R"({"a":"b"})" << QJsonValue(QJsonObject{{"a", "b"}}) << 0;
        QTest::newRow("junk") << "<html>oops" << QJsonValue(QJsonValue::Undefined) << 1;
        QTest::newRow("number alone") << "123" << QJsonValue(QJsonValue::Undefined) << 1;
        // A null string is rejected without a warning, while unreadable text gives exactly one.
        QTest::newRow("no text") << QString() << QJsonValue(QJsonValue::Undefined) << 0;
    }

    void jsonReaders() {
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        QFETCH(int, logLines);
        // Both readers must give the same value and the same warnings for each input.
        for (auto reader : {&Utils::dictionaryWithJsonString, &Utils::MutableArrayWithJsonString}) {
            capturedWarnings().clear();
            const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
            const QJsonValue value = reader(text);
            qInstallMessageHandler(previous);
            QCOMPARE(value, expected);
            QCOMPARE(capturedWarnings().size(), logLines);
            for (const QString &line : capturedWarnings())
                QVERIFY2(line.startsWith("json解析失败：") && !line.contains(text), qPrintable(line));
        }
    }

    void countdownRunsDownAndRestoresTheButton() {
        // The countdown steps once a second of Clock time, 1000 ms × 0.002 = 2 ms, so 59 steps
        // take about 118 ms.
        Clock::setScale(0.002); // 2 ms a step
        QWidget screen;
        auto *label = new QLabel("获取验证码", &screen);
        auto *button = new QPushButton(&screen);
        Utils::CustomTimes(59, label, button);
        QCOMPARE(label->text(), QString("59秒后重新获取"));
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE(label->text(), QString("重新获取验证码"));
        QVERIFY(button->isEnabled());
        // When the countdown ends, the button gets back its red background, colour 224, 64, 64.
        QCOMPARE(button->palette().color(QPalette::Button), QColor(224, 64, 64));
    }

    // The forms' code button while it counts down: "58秒后重新获取" reads at 4.5:1 or more on its grey.
    void countdownTextReadsOnItsGrey() {
        Clock::setScale(1.0);
        QWidget screen;
        QLabel *label = nullptr;
        QPushButton *button =
            FormRows::codeButton("codeBtn", "codeLabel", QSize(110, 36), QColor(224, 64, 64), &label);
        button->setParent(&screen);
        screen.resize(200, 100);
        screen.show();
        Utils::CustomTimes(59, label, button);
        const QImage shot = button->grab().toImage();
        // The background is sampled 3 pixels in from the left edge at half height, away from the
        // text.
        const QColor background = shot.pixelColor(3, shot.height() / 2);
        const QColor text = Contrast::textColour(shot, shot.rect(), background);
        QVERIFY2(Contrast::ratio(text, background) >= 4.5,
                 qPrintable(QString("%1 on %2").arg(text.name(), background.name())));
    }

    // Each step of the countdown lasts one second of the clock (scaled as every duration is) and takes one
    // second off: the countdown's own timer is stepped here by hand, one timeout a step.
    void countdownStepsLastASecondEach_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("real time") << 1.0;
        QTest::newRow("half") << 0.5;
        QTest::newRow("tests' scale") << 0.02;
    }
    void countdownStepsLastASecondEach() {
        QFETCH(double, scale);
        Clock::setScale(scale);
        QLabel label;
        QPushButton button;
        Utils::CustomTimes(3, &label, &button);
        CountdownTimer *countdown = CountdownTimer::runningOn(&button);
        QVERIFY(countdown);
        auto *timer = countdown->findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        // The interval is a second scaled and rounded: 0.5 gives 500 ms and 0.02 gives 20 ms.
        QCOMPARE(timer->interval(), int(std::lround(1000 * scale)));
        // With the timer stopped, each step below comes only from the invoked timeout, not from
        // real time.
        timer->stop();
        QStringList seen{label.text()};
        // Stops at the restored button, or after 10 labels so a countdown that never ends cannot
        // loop forever.
        while (!button.isEnabled() && seen.size() < 10) {
            QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
            seen << label.text();
        }
        QCOMPARE(seen, QStringList({"3秒后重新获取", "2秒后重新获取", "1秒后重新获取", "重新获取验证码"}));
    }

    void countdownStopsWhenTheScreenCloses() {
        Clock::setScale(0.002);
        auto *screen = new QWidget;
        auto *label = new QLabel(screen);
        auto *button = new QPushButton(screen);
        Utils::CustomTimes(59, label, button);
        QTest::qWait(20);
        // Deleting the screen deletes the label and button while the countdown is still running.
        delete screen;
        // Passes if nothing crashes while the time the remaining steps would have needed goes by.
        QTest::qWait(200); // the remaining steps would have run by now
    }

    void countdownWithoutItsLabelStillRestoresTheButton() {
        Clock::setScale(0.002);
        QPushButton button;
        auto *label = new QLabel;
        Utils::CustomTimes(59, label, &button);
        // Without its label, the countdown still runs to the end and enables the button again.
        delete label;
        QTRY_VERIFY(button.isEnabled());
    }

    void deviceModel_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("name");
        QTest::newRow("simulator") << "x86_64"
                                   << "iPhone Simulator";
        QTest::newRow("iPhone 7") << "iPhone9,1"
                                  << "iPhone 7(A1660/A1778)";
        // Some names in the table are lower-case, and the lookup returns them as stored.
        QTest::newRow("lower-case 5s") << "iPhone6,2"
                                       << "iphone 5s(Global)";
        QTest::newRow("lower-case mini") << "iPad2,7"
                                         << "ipad mini (GSM+CDMA)";
        // An identifier missing from the table comes back unchanged.
        QTest::newRow("newer model") << "iPhone14,2"
                                     << "iPhone14,2";
        QTest::newRow("empty") << ""
                               << "iphone";
    }

    void deviceModel() {
        QFETCH(QString, identifier);
        QFETCH(QString, name);
        QCOMPARE(DeviceModel::nameForIdentifier(identifier), name);
        // getCurrentDeviceModel reads the identifier from this variable; the empty row skips it,
        // since an empty variable gives no identifier to look up.
        qputenv("VENORA_DEVICE_MODEL", identifier.toUtf8());
        if (!identifier.isEmpty())
            QCOMPARE(Utils::getCurrentDeviceModel(), name);
        qunsetenv("VENORA_DEVICE_MODEL");
    }

    void compareOneDay_data() {
        QTest::addColumn<QDateTime>("one");
        QTest::addColumn<QDateTime>("another");
        QTest::addColumn<int>("result");
        // A leap day, so the next day is 1 March and the rows cross a month boundary.
        const QDate day(2024, 2, 29);
        QTest::newRow("23:59 and 00:01 next day")
            << QDateTime(day, QTime(23, 59)) << QDateTime(day.addDays(1), QTime(0, 1)) << -1;
        QTest::newRow("same day") << QDateTime(day, QTime(8, 0)) << QDateTime(day, QTime(20, 0)) << 0;
        QTest::newRow("later year, earlier month")
            << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << QDateTime(day, QTime(23, 0)) << 1;
    }

    void compareOneDay() {
        QFETCH(QDateTime, one);
        QFETCH(QDateTime, another);
        QFETCH(int, result);
        QCOMPARE(Utils::compareOneDay(one, another), result);
        // Swapping the arguments must negate the result; for the same-day row that is 0 both ways.
        QCOMPARE(Utils::compareOneDay(another, one), -result);
    }

    void showAlertViewHasOneButton() {
        Utils::showAlertView("手机号格式不正确");
        AlertView *alert = AlertView::topVisible();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString("提示"));
        QCOMPARE(alert->message(), QString("手机号格式不正确"));
        QCOMPARE(alert->buttonTitles(), QStringList({"确定"}));
        QVERIFY(alert->pressButton("确定"));
        QVERIFY(!AlertView::topVisible());
    }

    void requiredOptions_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("screenCloses");
        QTest::newRow("reply") << 200 << false;
        QTest::newRow("server error") << 500 << false;
        QTest::newRow("screen gone before the reply") << 200 << true;
    }

    void requiredOptions() {
        QFETCH(int, status);
        QFETCH(bool, screenCloses);
        FakeBackend backend;
        QVERIFY(backend.listen());
        const QJsonObject reply{{"result", "success"},
                                {"msg", R"([{"dicName":"identity_person","dicValue":"1"}])"}};
        backend.setReply("/primaryRigisterController/checkRequiredOptions",
                         FakeBackend::Reply::json(reply, status).delayed(50));
        BaseEngine engine(backend.hostWithPort());
        // The screen is the context for the callbacks: once it is deleted, neither callback may
        // run.
        auto *screen = new QObject;
        QJsonValue received;
        int errorCode = 0;
        int calls = 0;
        Utils::CheckRequiredOptions(
            &engine, screen,
            [&](const QJsonValue &value) {
                received = value;
                ++calls;
            },
            [&](const NetworkError &error) {
                errorCode = error.code;
                ++calls;
            });
        // Applies pending HUD changes, so the loading state can be read at once.
        ProgressHUD::flush();
        QVERIFY(ProgressHUD::isShowing());
        QCOMPARE(ProgressHUD::status(), QString("加载中..."));
        // The loading HUD does not block touches on the screen under it.
        QVERIFY(!ProgressHUD::blocksTouches());
        if (screenCloses)
            delete screen;
        QTRY_COMPARE(backend.requestCount(), 1);
        // The lambda is called on each try, flushing the HUD before reading whether it is still
        // showing.
        QTRY_VERIFY([] {
            ProgressHUD::flush();
            return !ProgressHUD::isShowing();
        }());
        // Gives a late callback time to run before calls is checked.
        QTest::qWait(20);
        const RecordedRequest request = backend.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        // The request is a POST with an empty form and no signature check.
        QCOMPARE(request.signCheck, RecordedRequest::SignCheck::Absent);
        QVERIFY(request.form.isEmpty());
        if (screenCloses) {
            // With the screen deleted before the reply, neither the success nor the error callback
            // runs, though the request was still sent.
            QCOMPARE(calls, 0);
            return;
        }
        delete screen;
        // Exactly one callback runs: success for 200, the error callback with the HTTP status as
        // code for 500.
        QCOMPARE(calls, 1);
        if (status == 200)
            QCOMPARE(received, QJsonValue(reply));
        else
            QCOMPARE(errorCode, status);
    }
};

QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
