/*
 * Checks registration on the development back end. The tests read SMS codes straight from the
 * server's smsCodes map, use each terminal kind's insert endpoint and log in afterwards, and check
 * refusals with their messages, franchisee lookups by area, and a shop assistant's registration
 * and store change. One test drives the single drugstore path through the real screens, from the
 * login view to the details page. init builds a fresh fixture before each test or data row, and
 * cleanup releases the delegate and then the fixture. post signs requests as before login unless a
 * variant is given.
 */
#include "DevServerFixture.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/BlockingRequest.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/account/AccountScenes.h"
#include "ui/account/profiles/UserInfoViewController.h"
#include "ui/account/registration/Register1NewViewController.h"
#include "ui/account/registration/Register2NewViewController.h"
#include "ui/account/registration/TerminalRegistrationForm.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/login/LoginViewController.h"

#include <QApplication>
#include <QPushButton>

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

// Registration on the development back end: codes, every terminal path, and logging in afterwards.
class TestDevServerRegistration : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dev = std::make_unique<DevServerFixture>(AppHarness::Options{0.02, true});
        QVERIFY(m_dev->listening());
    }
    void cleanup() {
        m_delegate.reset();
        m_dev.reset();
    }

    // Each row gives an insert endpoint, a masterCode to add (an empty value means none is sent),
    // and the type the login must report.
    void registeredTerminalsLogIn_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("masterCode");
        QTest::addColumn<QString>("type");
        QTest::newRow("chain headquarters") << "/mt/chainStoreInsert"
                                            << ""
                                            << "2";
        QTest::newRow("chain store") << "/mt/chainDoorStoreInsert"
                                     << "13800000012"
                                     << "3";
        QTest::newRow("single drugstore") << "/mt/monomerStoreInsert"
                                          << ""
                                          << "1";
        QTest::newRow("township") << "/mt/townshipInsert"
                                  << ""
                                  << "4";
        QTest::newRow("village") << "/mt/villageClinicInsert"
                                 << "13800000014"
                                 << "5";
        QTest::newRow("other medical") << "/mt/otherStoreInsert"
                                       << ""
                                       << "9";
    }
    void registeredTerminalsLogIn() {
        QFETCH(QString, path);
        QFETCH(QString, masterCode);
        QFETCH(QString, type);
        // One phone serves every row; this works because each row gets a new fixture from init.
        const QString phone = "13912340001";
        QCOMPARE(post("/mt/smsCode", {{"phone", phone}}).value("result").toString(), QString("success"));
        // The code is taken from the server's own map rather than from any log output.
        QJsonObject body = terminalBody(phone, m_dev->server().data().smsCodes.value(phone));
        if (!masterCode.isEmpty())
            body.insert("masterCode", masterCode);
        QCOMPARE(post(path, body).value("result").toString(), QString("success"));

        const QJsonObject login = post("/mt/mobileLogin", {{"userName", phone}, {"passWord", "abc12345"}});
        QCOMPARE(login.value("result").toString(), QString("success"));
        QCOMPARE(login.value("type").toString(), type);
        // Every terminal kind logs in with userType "2", while type differs from row to row.
        QCOMPARE(login.value("userType").toString(), QString("2"));
        // Its address, tax number and licence photo are still to come: the login leads to the details.
        QCOMPARE(login.value("msg").toString(), QString("5"));
        QCOMPARE(login.value("province").toString(), QString("浙江省"));
        QCOMPARE(login.value("county").toString(), QString("西湖区"));

        // The profile holds what the registration typed, and nothing made up for what it did not.
        const qint64 userId = login.value("userId").toInteger();
        // Signing in as the new terminal lets the LoginSuccess-signed lookups below act for it.
        DevServerFixture::signInAs(userId, phone);
        // queryShopInfo returns its result as a JSON object. getShopInfo, below, returns a JSON
        // string that has to be parsed a second time.
        const QJsonObject record = post("/mt/queryShopInfo", {{"id", QString::number(userId)}},
                                        BaseEngine::SignVariant::LoginSuccess)
                                       .value("result")
                                       .toObject();
        QCOMPARE(record.value("shopName").toString(), QString("西湖新药房"));
        QCOMPARE(record.value("licence").toString(), QString("9133010600"));
        QCOMPARE(record.value("orgCode").toString(), QString("MA2"));
        QCOMPARE(record.value("legalEntity").toString(), QString("李四"));
        QCOMPARE(record.value("enterprise").toString(), QString("2"));
        QCOMPARE(record.value("entityMobile").toString(), phone);
        // Fields the body never sent must come back as JSON null, not as empty strings.
        for (const char *untyped : {"taxId", "entityIdentity", "monopolizeManager", "businessLicence"})
            QVERIFY2(record.value(QLatin1String(untyped)).isNull(), untyped);
        // The home page's licence check reads the same record.
        const QJsonObject shop = QJsonDocument::fromJson(post("/mt/getShopInfo", {{"id", userId}},
                                                              BaseEngine::SignVariant::LoginSuccess)
                                                             .value("result")
                                                             .toString()
                                                             .toUtf8())
                                     .object();
        QCOMPARE(shop.value("licence").toString(), QString("9133010600"));
        QCOMPARE(shop.value("shopName").toString(), QString("西湖新药房"));
        QVERIFY(shop.value("licenceImg").toString().isEmpty());
    }

    // Each row changes one field of an otherwise valid body and names the message the refusal must
    // carry.
    void registrationRefusals_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("msg");
        QTest::newRow("wrong code") << "/mt/monomerStoreInsert" << QJsonObject{{"checkCode", "000000x"}}
                                    << "验证码错误";
        QTest::newRow("phone taken") << "/mt/monomerStoreInsert"
                                     << QJsonObject{{"entityMobile", "13800000011"}} << "该手机号已注册";
        QTest::newRow("no such headquarters")
            << "/mt/chainDoorStoreInsert" << QJsonObject{{"masterCode", "13800000014"}}
            << "所属连锁总部不存在";
        QTest::newRow("unknown district")
            << "/mt/monomerStoreInsert" << QJsonObject{{"countyId", "1"}} << "请选择地区";
    }
    void registrationRefusals() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, changes);
        QFETCH(QString, msg);
        const QString phone = "13912340002";
        // The reply is not checked, and the code is read from smsCodes instead.
        post("/mt/smsCode", {{"phone", phone}});
        QJsonObject body = terminalBody(phone, m_dev->server().data().smsCodes.value(phone));
        // insert overwrites the existing key, so each change replaces the valid value.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            body.insert(it.key(), it.value());
        const QJsonObject reply = post(path, body);
        QCOMPARE(reply.value("result").toString(), QString("fail"));
        QCOMPARE(reply.value("msg").toString(), msg);
    }

    void aCodeIsUsedOnce() {
        const QString phone = "13912340003";
        post("/mt/smsCode", {{"phone", phone}});
        const QString code = m_dev->server().data().smsCodes.value(phone);
        QCOMPARE(code.size(), 6);
        QCOMPARE(post("/mt/monomerStoreInsert", terminalBody(phone, code)).value("result").toString(),
                 QString("success"));
        // A successful registration removes the used code from the map, so it cannot be used a
        // second time.
        QVERIFY(!m_dev->server().data().smsCodes.contains(phone));
        // A phone that is too short gets no code.
        QCOMPARE(post("/mt/smsCode", {{"phone", "1391234"}}).value("result").toString(), QString("fail"));
    }

    // Each row is a county id and the number of franchisees expected there, each with a non-empty
    // realname.
    void franchiseesByArea_data() {
        QTest::addColumn<QString>("countyId");
        QTest::addColumn<int>("count");
        QTest::newRow("Hangzhou") << "330106" << 3;
        QTest::newRow("Ningbo") << "330203" << 1;
        QTest::newRow("elsewhere") << "110101" << 0;
    }
    void franchiseesByArea() {
        QFETCH(QString, countyId);
        QFETCH(int, count);
        // The province and city ids come from the county id by prefix; for example, "330106" gives
        // "330000" and "330100".
        const QJsonObject reply = post("/mt/getFranchiseesByArea", {{"provinceId", countyId.left(2) + "0000"},
                                                                    {"cityId", countyId.left(4) + "00"},
                                                                    {"countyId", countyId}});
        // The result is JSON text holding an array, so it is parsed again.
        const QJsonArray list = QJsonDocument::fromJson(reply.value("result").toString().toUtf8()).array();
        QCOMPARE(list.size(), count);
        for (const QJsonValue &entry : list)
            QVERIFY(!entry.toObject().value("realname").toString().isEmpty());
    }

    void raceByProvince() {
        QCOMPARE(post("/mt/isFranchieseesRace", {{"areaId", "330000"}}).value("result").toInt(), 1);
        QCOMPARE(post("/mt/isFranchieseesRace", {{"areaId", "320000"}}).value("result").toInt(), 0);
    }

    void shopAssistantRegistersAndChangesStore() {
        const QString phone = "13912340009";
        post("/mt/smsCode", {{"phone", phone}});
        // shopId carries the store's phone, and identity is left empty.
        const QJsonObject body{{"shopId", "13800000011"},
                               {"mobile", phone},
                               {"checkCode", m_dev->server().data().smsCodes.value(phone)},
                               {"password", "abc12345"},
                               {"name", "赵六"},
                               {"identity", ""}};
        QCOMPARE(post("/mt/singleStoreStaffInsert", body).value("result").toString(), QString("success"));
        QJsonObject login = post("/mt/mobileLogin", {{"userName", phone}, {"passWord", "abc12345"}});
        QCOMPARE(login.value("userType").toString(), QString("1"));
        QCOMPARE(login.value("type").toString(), QString("1"));
        const QString userId = QString::number(login.value("userId").toInteger());

        QJsonObject info = post("/mt/getSellerInfo", {{"id", userId}}, BaseEngine::SignVariant::LoginSuccess);
        const QJsonObject record = QJsonDocument::fromJson(info.value("result").toString().toUtf8()).object();
        QCOMPARE(record.value("shopMobile").toString(), QString("13800000011"));
        QCOMPARE(record.value("countyId").toString(), QString("330106"));
        QCOMPARE(record.value("mobile").toString(), phone);
        // An empty identity is left out of the record, rather than stored as an empty string.
        QVERIFY(!record.contains("identity"));

        // A change of details needs the code sent to the new phone.
        QJsonObject change{
            {"id", userId}, {"mobile", phone}, {"name", "赵小六"}, {"identity", ""}, {"checkCode", "1"}};
        QCOMPARE(post("/mt/updateSellerInfo", change, BaseEngine::SignVariant::LoginSuccess)
                     .value("result")
                     .toString(),
                 QString("fail"));
        post("/mt/psCode", {{"phone", phone}, {"oldPhone", phone}}, BaseEngine::SignVariant::LoginSuccess);
        change.insert("checkCode", m_dev->server().data().smsCodes.value(phone));
        QCOMPARE(post("/mt/updateSellerInfo", change, BaseEngine::SignVariant::LoginSuccess)
                     .value("result")
                     .toString(),
                 QString("success"));

        // changeMobile names the target store by its phone. The next login reports that store's
        // type and terminalCode, and a phone that belongs to no store is refused.
        const QJsonObject moved =
            post("/mt/exchangeShop", {{"userid", userId}, {"changeMobile", "13800000012"}},
                 BaseEngine::SignVariant::LoginSuccess);
        QCOMPARE(moved.value("result").toString(), QString("success"));
        login = post("/mt/mobileLogin", {{"userName", phone}, {"passWord", "abc12345"}});
        QCOMPARE(login.value("type").toString(), QString("2"));
        QCOMPARE(login.value("terminalCode").toString(), QString("LS330102001"));
        QCOMPARE(post("/mt/exchangeShop", {{"userid", userId}, {"changeMobile", "13900000000"}},
                      BaseEngine::SignVariant::LoginSuccess)
                     .value("result")
                     .toString(),
                 QString("fail"));
    }

    // As a user would: from the login screen through the registration of a single drugstore, with the code
    // the back end "sent", to the details completion ("完善资料") logged in as the new terminal.
    void newDrugstoreRegistersThroughTheScreens() {
        // The port is changed and applied before the delegate launches.
        m_dev->harness().config().xmppPort = 9;
        m_dev->harness().applyConfig();
        m_delegate = std::make_unique<AppDelegate>();
        LaunchedApp::launchDelegate(*m_delegate, 5000);
        // The storyboard is emptied and refilled, so only the shell and account scenes can be
        // reached.
        Storyboard::main().clear();
        registerShellScenes();
        registerAccountScenes();
        auto *login = new LoginViewController;
        m_dev->harness().setRoot(login);
        QApplication::setActiveWindow(m_dev->harness().window());

        login->registerButton()->click();
        auto *entry = m_dev->harness().waitForTop<Register1NewViewController>();
        QVERIFY(entry);
        entry->drugstoreButton()->click();
        auto *kinds = m_dev->harness().waitForTop<Register2NewViewController>();
        QVERIFY(kinds);
        // Any transitions still running on the presented and root navigation controllers are
        // finished before the next button is clicked.
        settleTransitions();
        // kindButton(3) opens the single drugstore form, as the title check below confirms.
        kinds->kindButton(3)->click();
        auto *form = m_dev->harness().waitForTop<TerminalRegistrationForm>();
        QVERIFY(form);
        settleTransitions();
        QCOMPARE(form->title(), QString("单体药店注册"));

        const QString phone = "13912340077";
        form->telTextField()->setText(phone);
        form->codeBtn()->click();
        // The code request is asynchronous, so the test waits up to 5 s for the server to store a
        // code for the phone.
        QVERIFY(QTest::qWaitFor([this, &phone] { return m_dev->server().data().smsCodes.contains(phone); },
                                5000));
        form->codeTextField()->setText(m_dev->server().data().smsCodes.value(phone));
        form->pwdTextField()->setText("abc12345");
        form->pwdsTextField()->setText("abc12345");
        QVERIFY(pick(form->provinceTextField(), form->pickerView(), "浙江省"));
        QVERIFY(pick(form->cityTextField(), form->pickerView(), "杭州市"));
        QVERIFY(pick(form->districtTextField(), form->pickerView(), "拱墅区"));
        focus(form->franchiseesField());
        // The franchisee list fills only after the district is chosen; this district is expected
        // to offer 4 rows, and row 1 is picked.
        QVERIFY(QTest::qWaitFor([form] { return form->pickerView2()->numberOfRows() == 4; }, 5000));
        QVERIFY(form->pickerView2()->pickRow(1));
        QVERIFY(pick(form->enterpriseField(), form->pickerView3(), "桐安营销"));
        form->terminalNameTextField()->setText("拱墅区康桥大药房");
        form->licenceNumberTextField()->setText("91330105MA2000077");
        form->orgnizeCodeTextField()->setText("MA2000077");
        form->legalPersonNameTextField()->setText("陈七");
        // The submit button takes focus before the click, so the focus check that follows tests
        // where that focus goes.
        form->submitButton()->setFocus();
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // The busy button lets its focus go, rather than to the login screen's field under the stack.
        QVERIFY(QApplication::focusWidget() != login->usernameText());

        AlertView *alert = m_dev->harness().waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString("注册成功,请完善信息!"));
        QVERIFY(m_dev->harness().pressAlertButton("确定"));
        auto *details = m_dev->harness().waitForTop<UserInfoViewController>();
        QVERIFY(details);
        QCOMPARE(details->title(), QString("完善资料"));
        QCOMPARE(UserDefaults::standard().stringForKey("username"), phone);
        QCOMPARE(UserDefaults::standard().stringForKey("type"), QString("1"));
        // No presented controller is left, so the registration stack has been dismissed.
        QVERIFY(!m_dev->harness().navigationController()->presentedController());
    }

private:
    // Finishes the presented controller's transition, if there is one, then the root's, and then
    // lets pending events run.
    void settleTransitions() {
        NavigationController *root = m_dev->harness().navigationController();
        if (NavigationController *presented = root->presentedController())
            presented->finishTransition();
        root->finishTransition();
        AppHarness::settle();
    }
    // Activates the field's window first, so the focus change reaches it with a mouse reason.
    static void focus(QLineEdit *field) {
        QApplication::setActiveWindow(field->window());
        field->setFocus(Qt::MouseFocusReason);
        AppHarness::settle();
    }
    // Fails when the picker is not serving this field. Otherwise it picks the row whose title
    // matches.
    static bool pick(QLineEdit *field, PickerView *picker, const QString &title) {
        focus(field);
        return picker->activeField() == field && picker->pickRow(int(picker->titles().indexOf(title)));
    }

    // A valid single-terminal body in county 330106 with franchisee 3301; the tests add to it or
    // override its fields.
    static QJsonObject terminalBody(const QString &phone, const QString &code) {
        return QJsonObject{{"entityMobile", phone},   {"checkCode", code},  {"password", "abc12345"},
                           {"provinceId", "330000"},  {"cityId", "330100"}, {"countyId", "330106"},
                           {"franchiseesId", "3301"}, {"enterprise", "2"},  {"shopName", "西湖新药房"},
                           {"licence", "9133010600"}, {"orgCode", "MA2"},   {"legalEntity", "李四"},
                           {"submission", "ios"}};
    }
    QJsonObject post(const QString &path, const QJsonObject &fields,
                     BaseEngine::SignVariant variant = BaseEngine::SignVariant::LoginBefore) {
        return BlockingRequest::post(m_dev->engine(), path, fields, variant);
    }

    std::unique_ptr<DevServerFixture> m_dev;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestDevServerRegistration)
#include "tst_devserver_registration.moc"
