/*
 * Tests the terminal registration form on its own, opened through a fixture with a fake backend,
 * for six registrant kinds numbered 4 to 9. openForm turns a kind number into a choice on the
 * entry screen and one of three buttons on the kinds screen; the helpers then fill fields with key
 * clicks or picker choices. The tests cover captions and placeholders, per-field input rules, the
 * order of the submit checks, the area-driven franchisee lookup, the registration and follow-up
 * login outcomes, the SMS code button, and going back. Replies set in init answer the
 * franchisee-race question with 0 and the area lookup with two franchisees.
 */
#include "RegistrationFixture.h"

#include "core/Clock.h"
#include "platform/device/NotificationCenter.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/NavigationController.h"
#include "ui/account/registration/PickerView.h"
#include "ui/account/registration/Register1NewViewController.h"
#include "ui/account/registration/Register2NewViewController.h"
#include "ui/account/registration/TerminalRegistrationForm.h"

#include "ui/shell/common/Utils.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

// An 11-digit number; the input-rule rows expect longer typing in the phone field to be cut to
// exactly this.
const QString Phone = QStringLiteral("13912345678");
const QString Password = QStringLiteral("abc12345");

// Replies carry lists as compact JSON text inside a string field, so the lists are serialized here
// rather than sent as arrays.
QString jsonText(const QJsonArray &list) {
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Two entries, one with a JSON number id and one with a string id. Together with the picker's
// prompt row, the franchisee picker then holds the 3 rows that the tests wait for.
QJsonArray hangzhouFranchisees() {
    return QJsonArray{QJsonObject{{"id", 3301}, {"realname", "杭州华东医药配送有限公司"}},
                      QJsonObject{{"id", "3302"}, {"realname", "浙江钱塘医药有限公司"}}};
}

// The reply to the login that follows a successful registration; the success test expects this
// object to come back unchanged as the handed-over login data.
QJsonObject loginReply() {
    return QJsonObject{{"result", "success"}, {"msg", "5"},  {"userId", 30001},
                       {"userType", "2"},     {"type", "1"}, {"user_name", Phone}};
}

// A label's required caption, kept in its captionText property; it is empty for labels that carry
// none.
QString captionOf(QLabel *label) {
    return label->property("captionText").toString();
}

// The caption as it shows, its red characters in brackets: "[*] 药店名称:".
QString shownCaption(const QLabel *label) {
    // Rich text is parsed as HTML so that each fragment keeps its colour; plain text has no red
    // foreground, so it gains no brackets.
    QTextDocument document;
    if (label->textFormat() == Qt::RichText)
        document.setHtml(label->text());
    else
        document.setPlainText(label->text());
    QString shown;
    // Only the fragments of the first block are walked. A run of red characters is wrapped whole,
    // so a caption whose red part were "**" would show as "[**]".
    for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const bool red = fragment.charFormat().foreground().color() == QColor(Qt::red);
        shown += red ? "[" + fragment.text() + "]" : fragment.text();
    }
    return shown;
}

} // namespace

// Each test gets a fresh fixture from init and loses it in cleanup, so a reply changed by one test
// never reaches another.
class TestTerminalRegistrationForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void kindTextsAndRedStars_data();
    void kindTextsAndRedStars();
    void typedInputFollowsTheFieldRules_data();
    void typedInputFollowsTheFieldRules();
    void termsUnacceptedComesFirst_data();
    void termsUnacceptedComesFirst();
    void checksInOrder_data();
    void checksInOrder();

    void regionChoiceAsksForTheAreasFranchisees();
    void aChoiceClosesItsPicker();
    void franchiseeChoiceAndTheEnterprise_data();
    void franchiseeChoiceAndTheEnterprise();
    void failedLookupLeavesNothingToChoose();
    void raceCaption_data();
    void raceCaption();

    void successfulRegistrationHandsTheLoginOver_data();
    void successfulRegistrationHandsTheLoginOver();
    void refusedRegistrationKeepsTheForm();
    void registrationNetworkFailureKeepsTheForm_data();
    void registrationNetworkFailureKeepsTheForm();
    void aSecondSubmitWaitsForTheFirst();
    void enterInTheLastFieldRegistersAndBackWaitsForIt();
    void loginOutcomesAfterRegistration_data();
    void loginOutcomesAfterRegistration();

    void smsCode_data();
    void smsCode();
    void codeTypedAfterAskingDoesNotReachThePassword();
    void backAsksFirst();

private:
    TerminalRegistrationForm *openForm(int code);
    void fillAllButRegion(TerminalRegistrationForm *form);
    void chooseArea(TerminalRegistrationForm *form, const QString &district = QStringLiteral("西湖区"));
    QString alertMessage();

    std::unique_ptr<RegistrationFixture> m_fixture;
};

// The race reply of 0 and the two-franchisee lookup are defaults that single tests override before
// opening the form.
void TestTerminalRegistrationForm::init() {
    m_fixture = std::make_unique<RegistrationFixture>();
    FakeBackend &backend = m_fixture->backend();
    backend.setReply("/mt/isFranchieseesRace", FakeBackend::Reply::json(QJsonObject{{"result", 0}}));
    backend.setReply("/mt/getFranchiseesByArea",
                     FakeBackend::Reply::json(QJsonObject{{"result", jsonText(hangzhouFranchisees())}}));
}

void TestTerminalRegistrationForm::cleanup() {
    m_fixture.reset();
}

// Codes 4 to 6 take the drugstore branch and 7 to 9 the medical one. (code - 4) % 3 + 1 picks the
// kinds button: 6 gives 2 % 3 + 1 = 3, 8 gives 4 % 3 + 1 = 2, and 7 gives 3 % 3 + 1 = 1. Null
// comes back when a screen is not the expected one.
TerminalRegistrationForm *TestTerminalRegistrationForm::openForm(int code) {
    auto *entry = qobject_cast<Register1NewViewController *>(m_fixture->openRegistration());
    if (!entry)
        return nullptr;
    const bool medical = code >= 7;
    medical ? entry->MedicalTreatmentAction() : entry->DrugstoreAction();
    m_fixture->registrationShows();
    auto *kinds = qobject_cast<Register2NewViewController *>(m_fixture->harness().topViewController());
    if (!kinds)
        return nullptr;
    const int button = (code - 4) % 3 + 1;
    button == 1 ? kinds->OneBtnAction() : button == 2 ? kinds->TwoBtnAction() : kinds->ThreeBtnAction();
    m_fixture->registrationShows();
    return qobject_cast<TerminalRegistrationForm *>(m_fixture->harness().topViewController());
}

// Waits up to three seconds for an alert and returns its message, or its title when the message is
// empty. An empty result means no alert came, which fails any comparison with a non-empty expected
// text.
QString TestTerminalRegistrationForm::alertMessage() {
    AlertView *alert = m_fixture->harness().waitForAlert(3000);
    if (!alert)
        return {};
    const QString message = alert->message().isEmpty() ? alert->title() : alert->message();
    return message;
}

void TestTerminalRegistrationForm::fillAllButRegion(TerminalRegistrationForm *form) {
    // Typed as a user types, through each field's rule.
    if (form->masterCodeTextField())
        QTest::keyClicks(form->masterCodeTextField(), "13800000012");
    QTest::keyClicks(form->telTextField(), Phone);
    QTest::keyClicks(form->codeTextField(), "123456");
    QTest::keyClicks(form->pwdTextField(), Password);
    QTest::keyClicks(form->pwdsTextField(), Password);
    AppHarness::type(form->terminalNameTextField(), "西湖大药房");
    QTest::keyClicks(form->licenceNumberTextField(), "91330106MA2000001");
    QTest::keyClicks(form->orgnizeCodeTextField(), "MA2000001");
    AppHarness::type(form->legalPersonNameTextField(), "张三");
}

// Chooses province, city and district in that order through the main picker, because each later
// list depends on the earlier choice; the city picker offers only the prompt before a province is
// chosen.
void TestTerminalRegistrationForm::chooseArea(TerminalRegistrationForm *form, const QString &district) {
    QVERIFY(RegistrationFixture::pick(form->provinceTextField(), form->pickerView(), "浙江省"));
    QVERIFY(RegistrationFixture::pick(form->cityTextField(), form->pickerView(), "杭州市"));
    QVERIFY(RegistrationFixture::pick(form->districtTextField(), form->pickerView(), district));
}

void TestTerminalRegistrationForm::kindTextsAndRedStars_data() {
    QTest::addColumn<int>("code");
    // title, phone caption, phone placeholder ("?": the form's own), superior caption and placeholder,
    // name caption and placeholder, licence caption and placeholder
    QTest::addColumn<QStringList>("texts");
    // Rows 5 and 8 have a superior phone, so their fourth and fifth entries are filled and their
    // phone placeholder is left unchecked. The other rows leave the superior entries empty, which
    // the test reads as no superior label at all.
    QTest::newRow("4") << 4
                       << QStringList{"连锁总部注册",
                                      "* 连锁总部法人或负责人手机号:",
                                      "连锁总部法人或负责人手机号",
                                      "",
                                      "",
                                      "* 连锁总部标准名称:",
                                      "连锁总部标准名称",
                                      "* 营业执照号",
                                      "营业执照号"};
    QTest::newRow("5") << 5
                       << QStringList{
                              "连锁门店注册",       "* 注册人手机号:", "?",        "* 所属连锁总部手机号:",
                              "所属连锁总部手机号", "* 药店名称:",     "药店名称", "* 营业执照号",
                              "营业执照号"};
    QTest::newRow("6") << 6
                       << QStringList{"单体药店注册",
                                      "* 药店法人或负责人手机号:",
                                      "药店法人或负责人手机号",
                                      "",
                                      "",
                                      "* 药店名称:",
                                      "药店名称",
                                      "* 营业执照号",
                                      "营业执照号"};
    QTest::newRow("7") << 7
                       << QStringList{"乡镇卫生院注册",
                                      "* 乡镇卫生院法人或负责人手机号:",
                                      "乡镇卫生院法人或负责人手机号",
                                      "",
                                      "",
                                      "* 乡镇卫生院标准名称:",
                                      "乡镇卫生院标准名称",
                                      "* 医疗机构执业许可证号",
                                      "医疗机构执业许可证号"};
    QTest::newRow("8") << 8
                       << QStringList{
                              "乡镇一体化村卫生室注册",  "* 村卫生室负责人手机号:", "?",
                              "* 所属乡镇卫生院手机号:", "所属乡镇卫生院手机号",    "* 村卫生室标准名称:",
                              "村卫生室标准名称",        "* 医疗机构执业许可证号",  "医疗机构执业许可证号"};
    QTest::newRow("9") << 9
                       << QStringList{"其他医疗机构注册",
                                      "* 医疗机构法人或负责人手机号:",
                                      "医疗机构法人或负责人手机号",
                                      "",
                                      "",
                                      "* 医疗机构标准名称:",
                                      "医疗机构标准名称",
                                      "* 医疗机构执业许可证号",
                                      "医疗机构执业许可证号"};
}

void TestTerminalRegistrationForm::kindTextsAndRedStars() {
    QFETCH(int, code);
    QFETCH(QStringList, texts);
    TerminalRegistrationForm *form = openForm(code);
    QVERIFY(form);
    // The first character of each expected caption is replaced by "[*]", so "* 营业执照号" is expected
    // to show as "[*] 营业执照号", with only the star in red.
    const auto starred = [](const QString &caption) { return "[*]" + caption.mid(1); };
    QCOMPARE(form->title(), texts.at(0));
    QCOMPARE(shownCaption(form->telLabel()), starred(texts.at(1)));
    if (texts.at(2) != "?")
        QCOMPARE(form->telTextField()->placeholderText(), texts.at(2));
    if (texts.at(3).isEmpty()) {
        QVERIFY(!form->masterCodeLabel());
    } else {
        QCOMPARE(shownCaption(form->masterCodeLabel()), starred(texts.at(3)));
        QCOMPARE(form->masterCodeTextField()->placeholderText(), texts.at(4));
    }
    QCOMPARE(shownCaption(form->terminalNameLabel()), starred(texts.at(5)));
    QCOMPARE(form->terminalNameTextField()->placeholderText(), texts.at(6));
    QCOMPARE(shownCaption(form->licenceNumberLabel()), starred(texts.at(7)));
    QCOMPARE(form->licenceNumberTextField()->placeholderText(), texts.at(8));
    // Under init's race reply of 0, the franchisee caption keeps its default wording.
    QCOMPARE(shownCaption(form->franchiseesLabel()), QString("[*] 意向专营商:"));
    // Every caption the form marks as required shows its star, and only its star, in red.
    for (QLabel *label : form->findChildren<QLabel *>()) {
        const QString caption = captionOf(label);
        if (!caption.isEmpty())
            QCOMPARE(shownCaption(label), starred(caption));
    }
}

void TestTerminalRegistrationForm::typedInputFollowsTheFieldRules_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // 21 characters, one over the password limit, so typing it shows only its first 20.
    const QString twentyOne = "abcdefghij0123456789k";
    // Each row types into one field of one kind and expects that field's filter to drop what it
    // rejects. "13a9+ 1" keeps only its digits, "1391", and a 12-digit phone stops at its first
    // 11.
    QTest::newRow("phone stops at 11 digits") << 6 << "telTextField"
                                              << "139123456789" << Phone;
    QTest::newRow("phone takes digits only") << 6 << "telTextField"
                                             << "13a9+ 1"
                                             << "1391";
    QTest::newRow("code stops at 6 digits") << 6 << "codeTextField"
                                            << "1234567"
                                            << "123456";
    QTest::newRow("code takes digits only") << 6 << "codeTextField"
                                            << "12x3"
                                            << "123";
    QTest::newRow("password stops at 20") << 6 << "pwdTextField" << twentyOne << twentyOne.left(20);
    QTest::newRow("confirmation stops at 20") << 6 << "pwdsTextField" << twentyOne << twentyOne.left(20);
    QTest::newRow("superior phone stops at 11") << 5 << "masterCodeTextField"
                                                << "138000000129"
                                                << "13800000012";
    QTest::newRow("superior phone digits only") << 8 << "masterCodeTextField"
                                                << "138-0"
                                                << "1380";
    QTest::newRow("second form's phone stops at 11") << 8 << "telTextField"
                                                     << "139123456789" << Phone;
    QTest::newRow("name takes anything")
        << 6 << "terminalNameTextField" << twentyOne + "西湖大药房" << twentyOne + "西湖大药房";
    QTest::newRow("licence takes anything") << 7 << "licenceNumberTextField"
                                            << "PDY-330106-2016/01"
                                            << "PDY-330106-2016/01";
}

void TestTerminalRegistrationForm::typedInputFollowsTheFieldRules() {
    QFETCH(int, code);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TerminalRegistrationForm *form = openForm(code);
    QVERIFY(form);
    auto *edit = form->findChild<FilteredLineEdit *>(field);
    QVERIFY2(edit, qPrintable(field));
    // Typing goes through the field's filter as a user's keys do. checksInOrder sets text
    // directly, which is how it can put 21 characters into a password.
    AppHarness::type(edit, typed);
    QCOMPARE(edit->text(), shown);
    // At the limit, deleting the last character is still allowed.
    QTest::keyClick(edit, Qt::Key_Backspace);
    // shown.chopped(1) drops the last character, so the 11-digit phone becomes 10 digits.
    QCOMPARE(edit->text(), shown.chopped(1));
}

void TestTerminalRegistrationForm::termsUnacceptedComesFirst_data() {
    QTest::addColumn<int>("code");
    // One kind for each form layout: 6 has no superior phone, and 5 has one.
    QTest::newRow("first form") << 6;
    QTest::newRow("second form") << 5;
}

void TestTerminalRegistrationForm::termsUnacceptedComesFirst() {
    QFETCH(int, code);
    TerminalRegistrationForm *form = openForm(code);
    QVERIFY(form);
    // The terms box starts accepted. One ClauseLockAction clears it, and with every field still
    // empty, the terms alert must come before any field check and before any request is sent.
    QVERIFY(form->clauseLock());
    form->ClauseLockAction();
    QVERIFY(!form->clauseLock());
    form->Drugstore_MedicalRegister();
    QCOMPARE(alertMessage(), QString("请阅读并且同意条款"));
    QCOMPARE(m_fixture->backend().requestCount(), 0);
}

void TestTerminalRegistrationForm::checksInOrder_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariantMap>("fields"); // object name -> text; the rest stay empty
    QTest::addColumn<QString>("alert");      // empty: all checks pass and the registration is sent

    // Fields in the order the first form checks them. "legalField" marks the legal person's field,
    // which checksInOrder reaches through its accessor rather than by object name.
    const QList<std::pair<QString, QString>> valid{
        {"telTextField", Phone},
        {"codeTextField", "123456"},
        {"pwdTextField", Password},
        {"pwdsTextField", Password},
        {"provinceTextField", "浙江省"},
        {"cityTextField", "杭州市"},
        {"districtTextField", "西湖区"},
        {"franchiseesField", "暂无专营商"},
        {"enterpriseField", "桐安营销"},
        {"terminalNameTextField", "西湖大药房"},
        {"licenceNumberTextField", "91330106MA2000001"},
        {"orgnizeCodeTextField", "MA2000001"},
        {"legalField", "张三"},
    };
    // The alert at index k is the one expected when only the first k valid fields are filled.
    // Indices 4 to 6 all ask for the region, because province, city and district come in one at a
    // time. The last, empty entry means the registration is sent.
    const QStringList firstAlerts{"请输入正确的手机号!",
                                  "请输入六位有效验证码!",
                                  "请输入密码!",
                                  "请输入确认密码!",
                                  "请选择地区!",
                                  "请选择地区!",
                                  "请选择地区!",
                                  "请选择专营商!",
                                  "请选择所属企业!",
                                  "请输入药店名称!",
                                  "请输入营业执照号!",
                                  "请输入组织机构代码证号!",
                                  "请输入法人或负责人姓名!",
                                  ""};
    QVariantMap fields;
    // Builds 14 rows, steps 0 to 13. A row is added before its step's field is inserted, so step k
    // holds exactly k fields: step 0 expects the phone alert, and step 13 has all 13 fields and
    // expects none.
    for (int step = 0; step <= valid.size(); ++step) {
        QTest::addRow("first form, step %d", step) << 6 << fields << firstAlerts.at(step);
        if (step < valid.size())
            fields.insert(valid.at(step).first, valid.at(step).second);
    }
    // complete holds every valid field, so each row built with with() breaks only the listed
    // fields, and its alert is the one for that change alone.
    const QVariantMap complete = fields;
    auto with = [&complete](const QVariantMap &changes) {
        QVariantMap result = complete;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            result.insert(it.key(), it.value());
        return result;
    };
    QTest::newRow("phone of 10 digits")
        << 6 << with({{"telTextField", "1391234567"}}) << "请输入正确的手机号!";
    QTest::newRow("code of 5 digits") << 6 << with({{"codeTextField", "12345"}}) << "请输入六位有效验证码!";
    QTest::newRow("passwords differ") << 6 << with({{"pwdsTextField", "abc12346"}}) << "两次密码不相同!";
    // Length is checked before the mix of letters and digits. A mixed password of 7 or 21
    // characters gets the length alert; 8 letters only, or 8 digits only, gets the mix alert. The
    // 21-character one is set as text, like a paste, because typing stops at 20.
    QTest::newRow("7 characters") << 6 << with({{"pwdTextField", "abc1234"}, {"pwdsTextField", "abc1234"}})
                                  << "密码长度位于(8-20位)之间!";
    QTest::newRow("21 characters, pasted")
        << 6 << with({{"pwdTextField", "abcdefghij0123456789k"}, {"pwdsTextField", "abcdefghij0123456789k"}})
        << "密码长度位于(8-20位)之间!";
    QTest::newRow("8 letters") << 6 << with({{"pwdTextField", "abcdefgh"}, {"pwdsTextField", "abcdefgh"}})
                               << "密码必须同时包含数字和字母!";
    QTest::newRow("8 digits") << 6 << with({{"pwdTextField", "12345678"}, {"pwdsTextField", "12345678"}})
                              << "密码必须同时包含数字和字母!";
    QTest::newRow("only the district missing") << 6 << with({{"districtTextField", ""}}) << "请选择地区!";
    // Kinds 7 and 4 put their own wording into the licence alert and the name alert.
    QTest::newRow("township names its licence")
        << 7 << with({{"licenceNumberTextField", ""}}) << "请输入医疗机构执业许可证号!";
    QTest::newRow("headquarters names itself")
        << 4 << with({{"terminalNameTextField", ""}}) << "请输入连锁总部标准名称!";
    // The second form tests the superior phone first, and names the registrant's phone its own way.
    QTest::newRow("chain store, all empty") << 5 << QVariantMap() << "请输入正确的所属连锁总部手机号!";
    QTest::newRow("village, all empty") << 8 << QVariantMap() << "请输入正确的所属乡镇卫生院手机号!";
    // With the superior phone set, kind 8 next asks for the registrant's phone in its own wording.
    // "village, no name" keeps the rest valid, so the name alert is the first one raised.
    QTest::newRow("village, no phone")
        << 8 << QVariantMap{{"masterCodeTextField", "13800000014"}} << "请输入注册手机号!";
    QTest::newRow("village, no name")
        << 8 << with({{"masterCodeTextField", "13800000014"}, {"terminalNameTextField", ""}})
        << "请输入村卫生室标准名称!";
}

void TestTerminalRegistrationForm::checksInOrder() {
    QFETCH(int, code);
    QFETCH(QVariantMap, fields);
    QFETCH(QString, alert);
    TerminalRegistrationForm *form = openForm(code);
    QVERIFY(form);
    // QVariantMap iterates by key, so fields are set alphabetically; this does not matter, because
    // every value is set before the single submit.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString name = it.key() == QLatin1String("legalField") ? QString() : it.key();
        FilteredLineEdit *field =
            name.isEmpty() ? form->legalPersonNameTextField() : form->findChild<FilteredLineEdit *>(name);
        QVERIFY2(field, qPrintable(it.key()));
        field->setText(it.value().toString());
    }
    form->Drugstore_MedicalRegister();
    if (alert.isEmpty()) {
        // A passing row shows only as a request reaching the fake backend, and kind 6 sends it to
        // the single-drugstore path.
        QVERIFY(QTest::qWaitFor([this] { return m_fixture->backend().requestCount() > 0; }, 5000));
        QCOMPARE(m_fixture->backend().lastRequest().path, QString("/mt/monomerStoreInsert"));
        return;
    }
    QCOMPARE(alertMessage(), alert);
    // The short settle gives any request that slipped past a failed check time to arrive before
    // the count is required to be zero.
    AppHarness::settle(50);
    QCOMPARE(m_fixture->backend().requestCount(), 0);
}

void TestTerminalRegistrationForm::regionChoiceAsksForTheAreasFranchisees() {
    // A race answer of 1 is asked for only when the province field is left, so the caption still
    // shows its default wording when the form opens.
    m_fixture->backend().setReply("/mt/isFranchieseesRace",
                                  FakeBackend::Reply::json(QJsonObject{{"result", 1}}));
    TerminalRegistrationForm *form = openForm(6);
    QVERIFY(form);
    QCOMPARE(captionOf(form->franchiseesLabel()), QString("* 意向专营商:"));

    // The city picker before a province offers only the prompt.
    RegistrationFixture::focus(form->cityTextField());
    QCOMPARE(form->pickerView()->titles(), QStringList{"请选择"});
    QVERIFY(form->pickerView()->isVisible());

    chooseArea(form);
    // A chosen region reads as every other field does.
    for (QLineEdit *region : {form->provinceTextField(), form->cityTextField(), form->districtTextField()})
        QCOMPARE(region->font(), form->terminalNameTextField()->font());
    // Leaving the province field asked how its franchisee is assigned.
    QVERIFY(QTest::qWaitFor([form] { return captionOf(form->franchiseesLabel()) == "* 所属专营商:"; }, 5000));
    // The race question carries the province's id as areaId.
    QCOMPARE(
        m_fixture->backend().requests("/mt/isFranchieseesRace").first().fields.value("areaId").toString(),
        QString("330000"));

    RegistrationFixture::focus(form->franchiseesField());
    // Focusing the franchisee field starts the lookup for the chosen area. The 3 rows are the
    // prompt plus init's two franchisees, and the request must carry all three area ids.
    QVERIFY(QTest::qWaitFor([form] { return form->pickerView2()->numberOfRows() == 3; }, 5000));
    const QJsonObject asked = m_fixture->backend().requests("/mt/getFranchiseesByArea").last().fields;
    QCOMPARE(asked, (QJsonObject{{"provinceId", "330000"}, {"cityId", "330100"}, {"countyId", "330106"}}));
    // Row 1 is the first franchisee, because row 0 is the prompt.
    QVERIFY(form->pickerView2()->pickRow(1));
    QCOMPARE(form->franchiseesField()->text(), QString("杭州华东医药配送有限公司"));

    // The chosen franchisee is offered again as an enterprise, among the 5 rows of the third
    // picker.
    QVERIFY(
        RegistrationFixture::pick(form->enterpriseField(), form->pickerView3(), "杭州华东医药配送有限公司"));
    QCOMPARE(form->pickerView3()->numberOfRows(), 5);

    // Another district: the franchisee and enterprise go, and nothing of the old area is offered.
    QVERIFY(RegistrationFixture::pick(form->districtTextField(), form->pickerView(), "上城区"));
    QVERIFY(form->franchiseesField()->text().isEmpty());
    QVERIFY(form->enterpriseField()->text().isEmpty());
    // regionChoice() exposes the franchisee titles held for the area, which go back to the prompt
    // alone.
    QCOMPARE(form->regionChoice().franchiseeTitles(), QStringList{"请选择"});

    // Another province empties the city and district.
    QVERIFY(RegistrationFixture::pick(form->provinceTextField(), form->pickerView(), "江苏省"));
    QVERIFY(form->cityTextField()->text().isEmpty());
    QVERIFY(form->districtTextField()->text().isEmpty());
    RegistrationFixture::focus(form->districtTextField());
    // With no city, the district picker again offers only the prompt.
    QCOMPARE(form->pickerView()->titles(), QStringList{"请选择"});
    // Picker fields take no typing.
    RegistrationFixture::focus(form->provinceTextField());
    // Picker fields ignore typed keys, so the text stays the chosen province.
    QTest::keyClicks(form->provinceTextField(), "abc");
    QCOMPARE(form->provinceTextField()->text(), QString("江苏省"));
}

// A choice closes its picker: a click meant for the next field reaches that field instead of choosing
// another row of the picker. The field chosen in stays edited, and Down opens its picker again.
void TestTerminalRegistrationForm::aChoiceClosesItsPicker() {
    TerminalRegistrationForm *form = openForm(6);
    QVERIFY(form);
    QVERIFY(RegistrationFixture::pick(form->provinceTextField(), form->pickerView(), "浙江省"));
    QVERIFY(RegistrationFixture::pick(form->cityTextField(), form->pickerView(), "杭州市"));
    RegistrationFixture::focus(form->districtTextField());
    PickerView *picker = form->pickerView();
    QVERIFY(picker->isVisible());
    QWindow *window = m_fixture->harness().window()->windowHandle();
    // Clicks the window at the widget's point in window coordinates, so the click lands on
    // whatever is on top at that spot; unlike the file's other helpers, it settles only
    // afterwards.
    auto clickOn = [window](QWidget *widget, const QPoint &at) {
        QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
        AppHarness::settle();
    };

    auto *list = picker->findChild<QListWidget *>();
    // The row is found by its title and scrolled into view first, so that its visual rect lies
    // inside the viewport under the click.
    const int row = int(picker->titles().indexOf("上城区"));
    list->scrollToItem(list->item(row));
    clickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
    // The choice fills the district, closes the picker and leaves focus in the district field.
    QCOMPARE(form->districtTextField()->text(), QString("上城区"));
    QVERIFY(!picker->isVisible());
    QVERIFY(form->districtTextField()->hasFocus());

    // Down reopens the picker on the chosen row, and Return closes it without changing the choice.
    QTest::keyClick(form->districtTextField(), Qt::Key_Down);
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->selectedRow(), row);
    QTest::keyClick(form->districtTextField(), Qt::Key_Return);
    QVERIFY(!picker->isVisible());

    // The click meant for the franchisee field must reach that field and open the second picker,
    // not pick a district row lying under it.
    clickOn(form->franchiseesField(), form->franchiseesField()->rect().center());
    QTRY_VERIFY(form->franchiseesField()->hasFocus());
    QVERIFY(form->pickerView2()->isVisible());
    QCOMPARE(form->districtTextField()->text(), QString("上城区"));
}

void TestTerminalRegistrationForm::franchiseeChoiceAndTheEnterprise_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("enterpriseKept");
    // Choosing another franchisee empties the enterprise for kind 6, while kind 5 keeps both the
    // field text and the stored choice.
    QTest::newRow("first form empties it") << 6 << false;
    QTest::newRow("second form keeps it") << 5 << true;
}

void TestTerminalRegistrationForm::franchiseeChoiceAndTheEnterprise() {
    QFETCH(int, code);
    QFETCH(bool, enterpriseKept);
    TerminalRegistrationForm *form = openForm(code);
    QVERIFY(form);
    chooseArea(form);
    RegistrationFixture::focus(form->franchiseesField());
    QVERIFY(QTest::qWaitFor([form] { return form->pickerView2()->numberOfRows() == 3; }, 5000));
    // Row 1 and then row 2, so the second choice is a different franchisee from the first.
    QVERIFY(form->pickerView2()->pickRow(1));
    QVERIFY(RegistrationFixture::pick(form->enterpriseField(), form->pickerView3(), "桐安总厂"));
    RegistrationFixture::focus(form->franchiseesField());
    QVERIFY(QTest::qWaitFor([form] { return form->pickerView2()->numberOfRows() == 3; }, 5000));
    QVERIFY(form->pickerView2()->pickRow(2));
    QCOMPARE(form->enterpriseField()->text().isEmpty(), !enterpriseKept);
    QCOMPARE(form->regionChoice().currentEnterprise().has_value(), enterpriseKept);
}

void TestTerminalRegistrationForm::failedLookupLeavesNothingToChoose() {
    TerminalRegistrationForm *form = openForm(6);
    QVERIFY(form);
    chooseArea(form);
    RegistrationFixture::focus(form->franchiseesField());
    // The first lookup succeeds; the reply then fails, and leaving the franchisee field and coming
    // back asks again.
    QVERIFY(QTest::qWaitFor([form] { return form->pickerView2()->numberOfRows() == 3; }, 5000));
    m_fixture->backend().setReply("/mt/getFranchiseesByArea", FakeBackend::Reply::raw(500, "down"));
    RegistrationFixture::focus(form->terminalNameTextField());
    RegistrationFixture::focus(form->franchiseesField());
    QVERIFY(QTest::qWaitFor([this] { return m_fixture->harness().hud().mark == ProgressHUD::Mark::Error; },
                            5000));
    QCOMPARE(m_fixture->harness().hud().status, QString("网络异常,请重新选择"));
    // The failure shows the error HUD and leaves only the prompt in the picker, with nothing of
    // the earlier list.
    QCOMPARE(form->pickerView2()->titles(), QStringList{"请选择"});
}

void TestTerminalRegistrationForm::raceCaption_data() {
    QTest::addColumn<QJsonValue>("result");
    QTest::addColumn<QString>("caption");
    QTest::newRow("assigned") << QJsonValue(1) << "* 所属专营商:";
    QTest::newRow("fail") << QJsonValue("fail") << "* 意向专营商:";
    QTest::newRow("2 leaves it") << QJsonValue(2) << "* 所属专营商:";
}

void TestTerminalRegistrationForm::raceCaption() {
    QFETCH(QJsonValue, result);
    QFETCH(QString, caption);
    // The caption is first brought to the assigned wording with a race answer of 1, which is asked
    // when the province field loses focus. Then the row's answer is set, a second leave of the
    // province field asks again, and the short settle lets that reply take effect. A "fail" text
    // restores the default wording, while 2 leaves the assigned one in place.
    m_fixture->backend().setReply("/mt/isFranchieseesRace",
                                  FakeBackend::Reply::json(QJsonObject{{"result", 1}}));
    TerminalRegistrationForm *form = openForm(5);
    QVERIFY(form);
    RegistrationFixture::focus(form->provinceTextField());
    RegistrationFixture::focus(form->telTextField());
    QVERIFY(QTest::qWaitFor([form] { return captionOf(form->franchiseesLabel()) == "* 所属专营商:"; }, 5000));
    m_fixture->backend().setReply("/mt/isFranchieseesRace",
                                  FakeBackend::Reply::json(QJsonObject{{"result", result}}));
    // Counting the earlier requests lets the wait below see that the second question has gone out.
    const int asked = int(m_fixture->backend().requests("/mt/isFranchieseesRace").size());
    RegistrationFixture::focus(form->provinceTextField());
    RegistrationFixture::focus(form->telTextField());
    QVERIFY(QTest::qWaitFor(
        [this, asked] { return m_fixture->backend().requests("/mt/isFranchieseesRace").size() > asked; },
        5000));
    AppHarness::settle(100);
    QCOMPARE(captionOf(form->franchiseesLabel()), caption);
}

void TestTerminalRegistrationForm::successfulRegistrationHandsTheLoginOver_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("franchiseeRow"); // in a list of the placeholder alone or the area's two
    QTest::addColumn<QString>("enterprise");
    QTest::addColumn<QString>("franchiseesId");
    QTest::addColumn<QString>("enterpriseId");
    QTest::newRow("single drugstore, the area's franchisee as enterprise")
        << 6 << "/mt/monomerStoreInsert" << 1 << "杭州华东医药配送有限公司"
        << "3301"
        << "3301";
    // -1 selects an empty-list reply. The test then picks row 1, which is expected to be the
    // placeholder, and the placeholder's id is sent as "0".
    QTest::newRow("village health room, the placeholder franchisee")
        << 8 << "/mt/villageClinicInsert" << -1 << "桐安中药"
        << "0"
        << "3";
}

void TestTerminalRegistrationForm::successfulRegistrationHandsTheLoginOver() {
    QFETCH(int, code);
    QFETCH(QString, path);
    QFETCH(int, franchiseeRow);
    QFETCH(QString, enterprise);
    QFETCH(QString, franchiseesId);
    QFETCH(QString, enterpriseId);
    FakeBackend &backend = m_fixture->backend();
    if (franchiseeRow < 0) {
        backend.setReply("/mt/getFranchiseesByArea", FakeBackend::Reply::json(QJsonObject{{"result", "[]"}}));
        franchiseeRow = 1;
    }
    backend.setReply(path, FakeBackend::Reply::json(QJsonObject{{"result", "success"}, {"msg", ""}}));
    backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(loginReply()));
    QVariant handOver;
    // The object of the autoLogin notification is captured into handOver for the checks at the
    // end.
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, "autoLogin", [&handOver](const QVariant &object) { handOver = object; });

    TerminalRegistrationForm *form = openForm(code);
    QVERIFY(form);
    fillAllButRegion(form);
    chooseArea(form);
    RegistrationFixture::focus(form->franchiseesField());
    // Even with an empty lookup reply, the picker is expected to hold more than the prompt.
    QVERIFY(QTest::qWaitFor([form] { return form->pickerView2()->numberOfRows() > 1; }, 5000));
    QVERIFY(form->pickerView2()->pickRow(franchiseeRow));
    QVERIFY(RegistrationFixture::pick(form->enterpriseField(), form->pickerView3(), enterprise));
    // A real click on the submit button rather than a call to the action.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);

    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("注册成功,请完善信息!"));
    // Every field of the registration request, including device details from QSysInfo and Utils;
    // only kind 8 adds its superior phone. The objects are compared whole, so an extra or missing
    // key fails.
    QJsonObject expected{{"entityMobile", Phone},
                         {"checkCode", "123456"},
                         {"password", Password},
                         {"provinceId", "330000"},
                         {"cityId", "330100"},
                         {"countyId", "330106"},
                         {"franchiseesId", franchiseesId},
                         {"enterprise", enterpriseId},
                         {"shopName", "西湖大药房"},
                         {"licence", "91330106MA2000001"},
                         {"orgCode", "MA2000001"},
                         {"legalEntity", "张三"},
                         {"submission", "ios"},
                         {"registerSysVersion", QSysInfo::productVersion()},
                         {"registerDeviceType", Utils::getCurrentDeviceModel()},
                         {"registerMobileVersion", QSysInfo::productType()}};
    if (code == 8)
        expected.insert("masterCode", "13800000012");
    QCOMPARE(backend.requests(path).first().fields, expected);
    const QJsonObject login = backend.requests("/mt/mobileLogin").first().fields;
    // The login sent right after the registration uses the same phone and password.
    QCOMPARE(login, (QJsonObject{{"userName", Phone}, {"passWord", Password}}));

    // Accepting the success alert closes the registration and hands the credentials and the login
    // reply to the autoLogin observer, without sending the login a second time.
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QVERIFY(!m_fixture->registrationShows());
    const QJsonObject object = handOver.toJsonObject();
    QCOMPARE(object.value("autoname").toString(), Phone);
    QCOMPARE(object.value("autopwd").toString(), Password);
    QCOMPARE(object.value("autodata").toObject(), loginReply());
    QCOMPARE(backend.requests("/mt/mobileLogin").size(), 1);
}

void TestTerminalRegistrationForm::refusedRegistrationKeepsTheForm() {
    FakeBackend &backend = m_fixture->backend();
    // A refusal's msg is shown as the alert text exactly as it stands, markup included. The form
    // then stays on top with its input kept, its button enabled and no login sent.
    backend.setReply("/mt/chainStoreInsert", FakeBackend::Reply::json(QJsonObject{
                                                 {"result", "fail"}, {"msg", "<b>该手机号已注册</b>"}}));
    TerminalRegistrationForm *form = openForm(4);
    QVERIFY(form);
    fillAllButRegion(form);
    chooseArea(form);
    form->franchiseesField()->setText("暂无专营商");
    form->enterpriseField()->setText("桐安营销");
    form->Drugstore_MedicalRegister();
    QCOMPARE(alertMessage(), QString("<b>该手机号已注册</b>"));
    QVERIFY(m_fixture->harness().hud().showing == false);
    QCOMPARE(m_fixture->harness().topViewController(), form);
    QCOMPARE(form->telTextField()->text(), Phone);
    QVERIFY(form->submitButton()->isEnabled());
    QCOMPARE(backend.requests("/mt/mobileLogin").size(), 0);
}

void TestTerminalRegistrationForm::registrationNetworkFailureKeepsTheForm_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("path");
    QTest::newRow("first form") << 9 << "/mt/otherStoreInsert";
    QTest::newRow("second form") << 5 << "/mt/chainDoorStoreInsert";
}

void TestTerminalRegistrationForm::registrationNetworkFailureKeepsTheForm() {
    QFETCH(int, code);
    QFETCH(QString, path);
    // The registration path answers with a raw 502 body instead of JSON.
    m_fixture->backend().setReply(path, FakeBackend::Reply::raw(502, "bad gateway"));
    TerminalRegistrationForm *form = openForm(code);
    QVERIFY(form);
    fillAllButRegion(form);
    chooseArea(form);
    form->franchiseesField()->setText("暂无专营商");
    form->enterpriseField()->setText("桐安营销");
    AppHarness::freezeClock();
    Clock::setScale(1.0); // the error HUD stays its full time, long enough to be seen
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // Right after the click, the HUD shows the registering text and blocks touches. Once the
    // failure comes back, it shows the timeout text with the error mark for 2 seconds, and the
    // form stays filled with its button enabled.
    QCOMPARE(m_fixture->harness().hud().status, QString("正在注册..."));
    QVERIFY(m_fixture->harness().hud().blocksTouches);
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("网络超时,注册失败,请重试!"));
    QCOMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(AppHarness::hudSeconds(), 2.0);
    QCOMPARE(m_fixture->harness().topViewController(), form);
    QCOMPARE(form->terminalNameTextField()->text(), QString("西湖大药房"));
    QVERIFY(form->submitButton()->isEnabled());
    QCOMPARE(m_fixture->backend().requests("/mt/mobileLogin").size(), 0);
}

void TestTerminalRegistrationForm::aSecondSubmitWaitsForTheFirst() {
    // In the second form the reply to the franchisee-race question takes the HUD away; the registration
    // still runs, and the button must not send it again.
    FakeBackend &backend = m_fixture->backend();
    backend.setReply(
        "/mt/chainDoorStoreInsert",
        FakeBackend::Reply::json(QJsonObject{{"result", "fail"}, {"msg", "请稍后"}}).delayed(600));
    TerminalRegistrationForm *form = openForm(5);
    QVERIFY(form);
    fillAllButRegion(form);
    chooseArea(form);
    form->franchiseesField()->setText("暂无专营商");
    form->enterpriseField()->setText("桐安营销");
    // Waiting for the outstanding replies first lets the race count below start from a settled
    // number.
    QVERIFY(m_fixture->waitForReplies());
    const int races = int(backend.requests("/mt/isFranchieseesRace").size());
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QVERIFY(m_fixture->harness().hud().showing);
    // Leaving the province field sends the race question, and its reply takes the HUD down while
    // the delayed registration is still pending.
    RegistrationFixture::focus(form->provinceTextField());
    RegistrationFixture::focus(form->telTextField());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return backend.requests("/mt/isFranchieseesRace").size() > races &&
                   !m_fixture->harness().hud().showing;
        },
        5000));
    // This second click comes while the first registration is unanswered and must not send
    // another. The delayed refusal then arrives as the only answer.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QCOMPARE(alertMessage(), QString("请稍后"));
    QCOMPARE(backend.requests("/mt/chainDoorStoreInsert").size(), 1);
}

// Enter in the last field sends the registration; while it runs, Esc and Alt+Left neither ask to leave nor
// leave, and once the refusal has been read the keys go on into that field.
void TestTerminalRegistrationForm::enterInTheLastFieldRegistersAndBackWaitsForIt() {
    FakeBackend &backend = m_fixture->backend();
    backend.setReply(
        "/mt/chainDoorStoreInsert",
        FakeBackend::Reply::json(QJsonObject{{"result", "fail"}, {"msg", "请稍后"}}).delayed(1000));
    TerminalRegistrationForm *form = openForm(5);
    QVERIFY(form);
    fillAllButRegion(form);
    chooseArea(form);
    form->franchiseesField()->setText("暂无专营商");
    form->enterpriseField()->setText("桐安营销");
    QVERIFY(m_fixture->waitForReplies());
    PhoneWindow *window = m_fixture->harness().window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QLineEdit *last = form->legalPersonNameTextField();
    RegistrationFixture::focus(last);
    QTest::keyClick(last, Qt::Key_Return);
    // Return in the last field submits, and the one-second delay keeps the registration pending
    // for the key checks that follow.
    QTRY_COMPARE(backend.requests("/mt/chainDoorStoreInsert").size(), 1);

    // While the request runs, neither key may open the back confirmation or leave the form.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    AppHarness::settle(50);
    QVERIFY(!m_fixture->harness().visibleAlert());
    QCOMPARE(m_fixture->harness().topViewController(), form);

    QCOMPARE(alertMessage(), QString("请稍后"));
    // Return closes the refusal and gives focus back to the last field, so the next key is
    // appended to its text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), last);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QCOMPARE(last->text(), QString("张三x"));
    QCOMPARE(backend.requests("/mt/chainDoorStoreInsert").size(), 1);
}

void TestTerminalRegistrationForm::loginOutcomesAfterRegistration_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("alert");
    // A login refusal puts its msg in front of a fixed suffix; any other result, or an HTTP 500,
    // gives the generic registered alert.
    QTest::newRow("fail") << 200 << QJsonObject{{"result", "fail"}, {"msg", "账号审核中"}}
                          << "账号审核中,请重新登录!";
    QTest::newRow("other") << 200 << QJsonObject{{"result", "error"}} << "注册成功,请登录!";
    QTest::newRow("network") << 500 << QJsonObject() << "注册成功,请登录!";
}

void TestTerminalRegistrationForm::loginOutcomesAfterRegistration() {
    QFETCH(int, status);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, alert);
    FakeBackend &backend = m_fixture->backend();
    // Kind 7 registers through the township path, which succeeds here, so only the login reply
    // varies; in every row the registration closes.
    backend.setReply("/mt/townshipInsert", FakeBackend::Reply::json(QJsonObject{{"result", "success"}}));
    backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(reply, status));
    TerminalRegistrationForm *form = openForm(7);
    QVERIFY(form);
    fillAllButRegion(form);
    chooseArea(form);
    form->franchiseesField()->setText("暂无专营商");
    form->enterpriseField()->setText("桐安营销");
    form->Drugstore_MedicalRegister();
    QCOMPARE(alertMessage(), alert);
    QVERIFY(!m_fixture->registrationShows());
}

void TestTerminalRegistrationForm::smsCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("alert"); // empty: asked for
    // An empty phone is named in each form's own wording, and an 11-digit number that the form
    // does not take as mobile is refused before sending. Only the valid row sends a request.
    QTest::newRow("first form, no phone") << 6 << ""
                                          << "请输入手机号!";
    QTest::newRow("second form, no phone") << 5 << ""
                                           << "请输入注册手机号!";
    QTest::newRow("not a mobile number") << 6 << "12912345678"
                                         << "手机号不正确!";
    QTest::newRow("valid") << 6 << Phone << "";
}

void TestTerminalRegistrationForm::smsCode() {
    QFETCH(int, code);
    QFETCH(QString, phone);
    QFETCH(QString, alert);
    // The code request is refused in every row, so in the valid row the countdown must keep
    // running, and the button must stay disabled, after the refusal alert.
    m_fixture->backend().setReply(
        "/mt/smsCode", FakeBackend::Reply::json(QJsonObject{{"result", "fail"}, {"msg", "发送过于频繁"}}));
    TerminalRegistrationForm *form = openForm(code);
    QVERIFY(form);
    form->telTextField()->setText(phone);
    QTest::mouseClick(form->codeBtn(), Qt::LeftButton);
    if (!alert.isEmpty()) {
        QCOMPARE(alertMessage(), alert);
        // A phone refused before sending leaves the button usable.
        QVERIFY(form->codeBtn()->isEnabled());
        return;
    }
    // The countdown starts at the click, before any reply, with 59 seconds left.
    QCOMPARE(form->codeLabel()->text(), QString("59秒后重新获取"));
    QVERIFY(!form->codeBtn()->isEnabled());
    QCOMPARE(alertMessage(), QString("发送过于频繁")); // the refusal; the countdown runs on
    // Only the phone is sent.
    QCOMPARE(m_fixture->backend().requests("/mt/smsCode").first().fields, (QJsonObject{{"phone", Phone}}));
    QVERIFY(!form->codeBtn()->isEnabled());
}

void TestTerminalRegistrationForm::codeTypedAfterAskingDoesNotReachThePassword() {
    // The countdown disables the button at once; had the click focused it, the focus would move on to the
    // password field and the code typed next would land there.
    TerminalRegistrationForm *form = openForm(6);
    QVERIFY(form);
    form->telTextField()->setText(Phone);
    RegistrationFixture::focus(form->telTextField());
    QTest::mouseClick(form->codeBtn(), Qt::LeftButton);
    QVERIFY(!form->codeBtn()->isEnabled());
    QVERIFY(QApplication::focusWidget() != form->pwdTextField());
    // Typing goes to whatever holds focus, if anything does; either way, the password must stay
    // empty.
    if (QWidget *focused = QApplication::focusWidget())
        QTest::keyClicks(focused, "123456");
    QVERIFY(form->pwdTextField()->text().isEmpty());
}

void TestTerminalRegistrationForm::backAsksFirst() {
    TerminalRegistrationForm *form = openForm(9);
    QVERIFY(form);
    form->telTextField()->setText(Phone);
    form->backButtonPressed();
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("确定返回吗?"));
    // 取消 keeps the form on top; a second back followed by 确定 pops the form to the kinds screen.
    QVERIFY(m_fixture->harness().pressAlertButton("取消"));
    m_fixture->registrationShows();
    QCOMPARE(m_fixture->harness().topViewController(), form);
    form->backButtonPressed();
    QVERIFY(m_fixture->harness().waitForAlert());
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QVERIFY(m_fixture->registrationShows());
    QVERIFY(qobject_cast<Register2NewViewController *>(m_fixture->harness().topViewController()));
}

QTEST_MAIN(TestTerminalRegistrationForm)
#include "tst_terminalregistrationform.moc"
