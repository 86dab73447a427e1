/*
 * Tests TerminalCentreViewController for each TerminalCentreVariant kind against the FakeBackend
 * of an AccountScreenFixture. The tests cover loading the shop record and the shape of that
 * request, which record keys fill which rows, the input filters chosen by field tag, the checks
 * made before saving, the save request and its outcome, the verification code request, and the
 * length of reply logs. showCentre sets the replies for the shop load and the required-options
 * check, clears recorded requests, shows a new screen and waits until it is filled. After that,
 * most tests act on m_screen and inspect the requests, alerts and HUD the fixture recorded.
 * uploadPhoto drives the picker's action sheet through one full upload.
 */
#include "core/Clock.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/PickedMedia.h"
#include "tests/account/fixture/AccountScreenFixture.h"
#include "tests/support/app/LogCapture.h"
#include "ui/account/photo/LicencePhotoUpload.h"
#include "ui/account/profiles/TerminalCentreViewController.h"
#include "ui/shell/common/FormRows.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using Kind = TerminalCentreVariant::Kind;

// A complete shop record that the tests copy and override key by key. Its values are what the form
// checks expect, for example entityMobile in telNumField and terminalMobile in
// superiorTelNumField.
QJsonObject fullRecord() {
    return QJsonObject{{"terminalMobile", "13800000012"},
                       {"terminalCode", "LS330102001"},
                       {"terminalName", "浙江康宁医药连锁有限公司"},
                       {"uniqueId", "u-20003"},
                       {"registZone", "浙江省杭州市上城区"},
                       {"shopType", 3},
                       {"entityMobile", "13800000013"},
                       {"shopName", "康宁医药连锁湖滨店"},
                       {"shopAddress", "延安路256号"},
                       {"licence", "91330106MA20020003"},
                       {"licenceImg", "/upload/licence/MD330102007.png"},
                       {"taxId", "3301060020003X"},
                       {"orgCode", "MA2020003"},
                       {"businessLicence", "浙AA5710003"},
                       {"legalEntity", "陈立华"},
                       {"entityIdentity", "330106198001010003"},
                       {"franchiseesId", "3302"},
                       {"realname", "浙江钱塘医药有限公司"},
                       {"monopolizeManager", "周明"},
                       {"enterprise", 2}};
}

// Builds the msg of a successful required-options reply. The person identity is always "0"; the
// terminal identity takes the given value, so "1" makes the ID number required.
QString requiredTerminalIdentity(const QString &value) {
    return QStringLiteral(R"([{"dicName":"identity_person","dicValue":"0"},)"
                          R"({"dicName":"identity_terminal","dicValue":"%1"}])")
        .arg(value);
}

} // namespace

class TestTerminalCentreViewController : public QObject {
    Q_OBJECT
private slots:
    void init() { m_fixture = std::make_unique<AccountScreenFixture>(); }
    // The picker overrides are class-wide statics, so they are removed before the fixture goes.
    void cleanup() {
        ImagePicker::setInjectedSource({});
        ImagePicker::setCameraAvailableOverride(std::nullopt);
        m_fixture.reset();
    }

    void loadRequestByVariant_data();
    void loadRequestByVariant();
    void recordFillsTheForm_data();
    void recordFillsTheForm();
    void everyRowShowsItsOwnValue();
    void requiredIdentityMarksTheCaptionAndIsChecked_data();
    void requiredIdentityMarksTheCaptionAndIsChecked();
    void typedInputFollowsTheFieldTags_data();
    void typedInputFollowsTheFieldTags();
    void kindCaptionForEveryTerminalKind_data();
    void kindCaptionForEveryTerminalKind();
    void resultThatIsNoRecord();
    void loadFailure_data();
    void loadFailure();
    void textFilters_data();
    void textFilters();
    void nothingChanged_data();
    void nothingChanged();
    void onlyANewPhotoStillNeedsTheCode();
    void saveChecks_data();
    void saveChecks();
    void saveRequestAndOutcome_data();
    void saveRequestAndOutcome();
    void saveNetworkFailureKeepsTheForm();
    void aSecondSaveWaitsForTheFirst();
    void codeRequest_data();
    void codeRequest();
    void refusedCodeRequestShowsItsMessage();
    void repliesReachTheLogBounded();

private:
    // By default the full record is served with race "close", and the required-options check
    // fails, so nothing is marked required.
    TerminalCentreViewController *
    showCentre(Kind kind, const QJsonValue &result = fullRecord(),
               const QString &race = QStringLiteral("close"),
               const FakeBackend::Reply &options = AccountScreenFixture::reply("fail"));
    // Picks a photo from the library and waits for the upload's reply.
    void uploadPhoto(const FakeBackend::Reply &reply);
    // Every field of the form as "name=text", top to bottom.
    QStringList shownFields() const;
    // Looks the row up by object name; a name the screen does not have gives a null field, which
    // this helper does not check.
    QString text(const char *name) const { return m_screen->field(QLatin1String(name))->text(); }

    std::unique_ptr<AccountScreenFixture> m_fixture;
    // A QPointer, so a screen deleted after navigation reads as null rather than dangling.
    QPointer<TerminalCentreViewController> m_screen;
};

TerminalCentreViewController *
TestTerminalCentreViewController::showCentre(Kind kind, const QJsonValue &result, const QString &race,
                                             const FakeBackend::Reply &options) {
    QJsonObject reply{{"result", result}};
    // An empty race leaves the key out of the reply altogether, which the "other race" row of
    // recordFillsTheForm needs.
    if (!race.isEmpty())
        reply.insert("race", race);
    m_fixture->backend().setReply("/mt/queryShopInfo", FakeBackend::Reply::json(reply));
    m_fixture->backend().setReply("/primaryRigisterController/checkRequiredOptions", options);
    // A screen shown earlier in the same test has its load on record: wait for this screen's own.
    m_fixture->backend().clearRequests();
    m_screen = new TerminalCentreViewController(TerminalCentreVariant::of(kind));
    m_fixture->show(m_screen);
    m_fixture->waitForRequest("/mt/queryShopInfo");
    m_fixture->waitForReplies();
    return m_screen;
}

// Only the health centre sends the id raw: encrypted in the form with no envelope. The other kinds
// put it in the fields of the "parm" envelope.
void TestTerminalCentreViewController::loadRequestByVariant_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("raw");
    QTest::newRow("drugstore") << int(Kind::Drugstore) << false;
    QTest::newRow("chain store") << int(Kind::ChainStore) << false;
    QTest::newRow("health centre") << int(Kind::HealthCentre) << true;
    QTest::newRow("integration") << int(Kind::Integration) << false;
}

void TestTerminalCentreViewController::loadRequestByVariant() {
    QFETCH(int, kind);
    QFETCH(bool, raw);
    showCentre(Kind(kind));
    QCOMPARE(m_screen->title(), QString("个人中心"));
    const RecordedRequest request = m_fixture->waitForRequest("/mt/queryShopInfo");
    QVERIFY(request.signValid());
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginSuccess);
    if (raw) {
        QVERIFY(request.envelopeField.isEmpty());
        QCOMPARE(QString::fromUtf8(m_fixture->backend().crypto().decrypt(request.form.value("id"))),
                 QString(AccountScreenFixture::UserId));
    } else {
        QCOMPARE(request.envelopeField, QString("parm"));
        QCOMPARE(request.fields.value("id").toString(), QString(AccountScreenFixture::UserId));
    }
    // The record reached the form: entityMobile fills telNumField.
    QCOMPARE(text("telNumField"), QString("13800000013"));
}

// Race chooses the franchisee caption: "close" and "open" each give their own caption, and no race
// keeps the default one. An empty franchiseesId with an open race shows the placeholder. When
// enterprise equals franchiseesId, whether as the text "3302" or as the number 1, the enterprise
// row shows realname instead of the default. shopType 7 gives no kind caption, and a null
// licenceImg leaves the image info and the server path empty.
void TestTerminalCentreViewController::recordFillsTheForm_data() {
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("race");
    QTest::addColumn<QString>("franchiseeCaption");
    QTest::addColumn<QString>("franchisee");
    QTest::addColumn<QString>("enterprise");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("imageInfo");
    QTest::newRow("full") << QJsonObject{} << "close"
                          << "* 所属专营商:"
                          << "浙江钱塘医药有限公司"
                          << "桐安总厂"
                          << "连锁门店"
                          << "已上传";
    QTest::newRow("open race, no franchisee") << QJsonObject{{"franchiseesId", ""}} << "open"
                                              << "* 意向专营商:"
                                              << "暂无专营商"
                                              << "桐安总厂"
                                              << "连锁门店"
                                              << "已上传";
    QTest::newRow("other race keeps the caption") << QJsonObject{{"shopType", 9}} << ""
                                                  << "* 专营商:"
                                                  << "浙江钱塘医药有限公司"
                                                  << "桐安总厂"
                                                  << "其他医疗机构"
                                                  << "已上传";
    QTest::newRow("enterprise is the franchisee") << QJsonObject{{"enterprise", "3302"}} << "close"
                                                  << "* 所属专营商:"
                                                  << "浙江钱塘医药有限公司"
                                                  << "浙江钱塘医药有限公司"
                                                  << "连锁门店"
                                                  << "已上传";
    QTest::newRow("franchisee 1 is enterprise 1")
        << QJsonObject{{"enterprise", 1}, {"franchiseesId", 1}} << "close"
        << "* 所属专营商:"
        << "浙江钱塘医药有限公司"
        << "浙江钱塘医药有限公司"
        << "连锁门店"
        << "已上传";
    QTest::newRow("kind 7, no photo")
        << QJsonObject{{"shopType", 7}, {"licenceImg", QJsonValue::Null}} << "close"
        << "* 所属专营商:"
        << "浙江钱塘医药有限公司"
        << "桐安总厂"
        << ""
        << "";
}

void TestTerminalCentreViewController::recordFillsTheForm() {
    QFETCH(QJsonObject, changes);
    QFETCH(QString, race);
    QFETCH(QString, franchiseeCaption);
    QFETCH(QString, franchisee);
    QFETCH(QString, enterprise);
    QFETCH(QString, kind);
    QFETCH(QString, imageInfo);
    QJsonObject record = fullRecord();
    // Each change overwrites, or adds, that key in the full record.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        record.insert(it.key(), it.value());
    showCentre(Kind::ChainStore, record, race);
    QCOMPARE(FormRows::plainText(m_screen->franchiseesLabel()), franchiseeCaption);
    QCOMPARE(text("franchiseesField"), franchisee);
    QCOMPARE(text("enterpriseField"), enterprise);
    QCOMPARE(text("registerTypeField"), kind);
    QCOMPARE(text("imageInfo"), imageInfo);
    QCOMPARE(text("superiorTerNameField"), QString("浙江康宁医药连锁有限公司"));
    QCOMPARE(text("operateCodeField"), QString("浙AA5710003"));
    // The ID number row is the field named shopDrugCorporationField, filled from entityIdentity.
    QCOMPARE(m_screen->idField()->objectName(), QString("shopDrugCorporationField"));
    QCOMPARE(m_screen->idField()->text(), QString("330106198001010003"));
    // The photo keeps the record's server path only when the record has one.
    QCOMPARE(m_screen->photo()->serviceImagePath(),
             imageInfo.isEmpty() ? QString() : record.value("licenceImg").toString());
}

QStringList TestTerminalCentreViewController::shownFields() const {
    QWidget *content = m_screen->scrollView()->widget();
    QList<QLineEdit *> fields = content->findChildren<QLineEdit *>();
    // Rows are ordered by their y position in the content widget, so the list follows the screen
    // top to bottom whatever order the children were created in. Fields at the same height keep no
    // fixed order, because std::sort is not stable.
    std::sort(fields.begin(), fields.end(), [content](QWidget *a, QWidget *b) {
        return a->mapTo(content, QPoint()).y() < b->mapTo(content, QPoint()).y();
    });
    QStringList shown;
    for (QLineEdit *field : fields)
        shown << field->objectName() + "=" + field->text();
    return shown;
}

// Pairing every row with its record value catches two rows filled from each other's keys. The code
// field starts empty.
void TestTerminalCentreViewController::everyRowShowsItsOwnValue() {
    showCentre(Kind::ChainStore);
    QCOMPARE(shownFields(), QStringList({"superiorTelNumField=13800000012",
                                         "superiorTerCodeField=LS330102001",
                                         "superiorTerNameField=浙江康宁医药连锁有限公司",
                                         "terCodeField=u-20003",
                                         "registerAreaField=浙江省杭州市上城区",
                                         "registerTypeField=连锁门店",
                                         "telNumField=13800000013",
                                         "terminalNameField=康宁医药连锁湖滨店",
                                         "detailAddressField=延安路256号",
                                         "busLicenseCodeField=91330106MA20020003",
                                         "imageInfo=已上传",
                                         "taxIdField=3301060020003X",
                                         "organizationCodeField=MA2020003",
                                         "operateCodeField=浙AA5710003",
                                         "corporationField=陈立华",
                                         "shopDrugCorporationField=330106198001010003",
                                         "franchiseesField=浙江钱塘医药有限公司",
                                         "monopolyField=周明",
                                         "enterpriseField=桐安总厂",
                                         "codeTextField="}));
}

// A required ID ("1") gives the caption a red star; the chain store row passes "0" and gets the
// plain caption.
void TestTerminalCentreViewController::requiredIdentityMarksTheCaptionAndIsChecked_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("required");
    QTest::addColumn<QString>("caption");
    QTest::newRow("drugstore, required") << int(Kind::Drugstore) << "1"
                                         << "* 身份证号:";
    QTest::newRow("health centre, required") << int(Kind::HealthCentre) << "1"
                                             << "* 身份证号:";
    QTest::newRow("chain store, optional") << int(Kind::ChainStore) << "0"
                                           << "身份证号:";
}

void TestTerminalCentreViewController::requiredIdentityMarksTheCaptionAndIsChecked() {
    QFETCH(int, kind);
    QFETCH(QString, required);
    QFETCH(QString, caption);
    // The save is answered with a failure, so a request that gets through leaves the screen in
    // place.
    m_fixture->backend().setReply("/mt/updateShopInfo",
                                  AccountScreenFixture::reply("fail", {{"msg", "验证码错误!"}}));
    showCentre(Kind(kind), fullRecord(), "close",
               AccountScreenFixture::reply("success", {{"msg", requiredTerminalIdentity(required)}}));
    QCOMPARE(m_screen->required(), required.toInt());
    QCOMPARE(FormRows::plainText(m_screen->idLabel()), caption);
    // The star is a red span at the very start of the rich-text caption; plainText, used just
    // above, drops the markup but keeps the star.
    QCOMPARE(m_screen->idLabel()->text().startsWith("<span style=\"color:red\">*</span>"), required == "1");
    // With the ID cleared and a valid six-digit code typed, a required ID blocks the save with an
    // alert and sends nothing, while an optional one sends an empty entityIdentity.
    m_screen->idField()->clear();
    QTest::keyClicks(m_screen->codeTextField(), "888888");
    m_screen->saveBtn()->click();
    if (required == "1") {
        QCOMPARE(m_fixture->alertText(), QString("请输入身份证号码!"));
        AppHarness::settle(50);
        QVERIFY(m_fixture->backend().requests("/mt/updateShopInfo").isEmpty());
    } else {
        QCOMPARE(m_fixture->waitForRequest("/mt/updateShopInfo").fields.value("entityIdentity").toString(),
                 QString());
    }
}

// The number in each row name is the field's tag. run(n) takes the first n characters of a
// 36-character cycle repeated three times, so run(21) typed into the name field ends as run(20)
// under its limit of 20. The phone field drops the letter and stops at 11 digits: "139" +
// "12345678". In the chain store the ID field refuses 'z', takes 'X', and stops at 18 characters;
// the drugstore takes 'z'.
void TestTerminalCentreViewController::typedInputFollowsTheFieldTags_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    const int store = int(Kind::ChainStore);
    const auto run = [](int length) {
        return QString("abcdefghijklmnopqrstuvwxyz0123456789").repeated(3).left(length);
    };
    QTest::newRow("phone (1)") << store << "telNumField"
                               << "139a123456789"
                               << "13912345678";
    QTest::newRow("name (2)") << store << "terminalNameField" << run(21) << run(20);
    QTest::newRow("address (3)") << store << "detailAddressField" << run(81) << run(80);
    QTest::newRow("licence (4)") << store << "busLicenseCodeField" << run(23) << run(22);
    QTest::newRow("operating licence (5)") << store << "operateCodeField" << run(90) << run(90);
    QTest::newRow("tax id (6)") << store << "taxIdField" << run(26) << run(25);
    QTest::newRow("person in charge (7)") << store << "corporationField" << run(21) << run(20);
    QTest::newRow("organisation code (9)") << store << "organizationCodeField" << run(11) << run(10);
    QTest::newRow("ID of a chain store (10)") << store << "shopDrugCorporationField"
                                              << "3301061980010100zX12"
                                              << "3301061980010100X1";
    QTest::newRow("ID elsewhere (10)") << int(Kind::Drugstore) << "shopDrugCorporationField"
                                       << "1z2"
                                       << "1z2";
    QTest::newRow("code (11)") << store << "codeTextField"
                               << "12a34567"
                               << "123456";
}

void TestTerminalCentreViewController::typedInputFollowsTheFieldTags() {
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    showCentre(Kind(kind));
    FilteredLineEdit *edit = m_screen->field(field);
    QVERIFY2(edit, qPrintable(field));
    edit->clear();
    // keyClicks sends one key at a time, so the filter judges each insertion separately rather
    // than the whole string at once.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
}

// shopType codes and their captions. The text "2" is read like the number 2, and 6, which has no
// kind, gives an empty caption.
void TestTerminalCentreViewController::kindCaptionForEveryTerminalKind_data() {
    QTest::addColumn<QJsonValue>("shopType");
    QTest::addColumn<QString>("caption");
    QTest::newRow("1") << QJsonValue(1) << "单体药店";
    QTest::newRow("2") << QJsonValue(2) << "连锁总部";
    QTest::newRow("3") << QJsonValue(3) << "连锁门店";
    QTest::newRow("4") << QJsonValue(4) << "乡镇卫生院";
    QTest::newRow("5") << QJsonValue(5) << "乡镇一体化村卫生室";
    QTest::newRow("9") << QJsonValue(9) << "其他医疗机构";
    QTest::newRow("2 as text") << QJsonValue("2") << "连锁总部";
    QTest::newRow("6 is no terminal kind") << QJsonValue(6) << "";
}

void TestTerminalCentreViewController::kindCaptionForEveryTerminalKind() {
    QFETCH(QJsonValue, shopType);
    QFETCH(QString, caption);
    QJsonObject record = fullRecord();
    record.insert("shopType", shopType);
    showCentre(Kind::Drugstore, record);
    QCOMPARE(text("registerTypeField"), caption);
}

// A result that is a string instead of an object leaves dataDic empty and the rows blank.
// Previewing then alerts because no photo is known.
void TestTerminalCentreViewController::resultThatIsNoRecord() {
    showCentre(Kind::Drugstore, QJsonValue("fail"));
    QVERIFY(m_screen->dataDic().isEmpty());
    QCOMPARE(text("telNumField"), QString());
    m_screen->PreviewimageAction();
    QCOMPARE(m_fixture->alertText(), QString("请先上传照片!"));
}

// The drugstore follows the error HUD with a retry alert. The integration centre shows only the
// HUD, which the test checks by waiting 200 ms and finding no alert.
void TestTerminalCentreViewController::loadFailure_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("retry");
    QTest::newRow("drugstore") << int(Kind::Drugstore) << true;
    QTest::newRow("integration") << int(Kind::Integration) << false;
}

void TestTerminalCentreViewController::loadFailure() {
    QFETCH(int, kind);
    QFETCH(bool, retry);
    // At full time scale, so the error HUD stays long enough to be seen on a loaded machine.
    m_fixture.reset();
    m_fixture = std::make_unique<AccountScreenFixture>(1.0);
    // Keeping the options check silent leaves the failed load as the only reply that can change
    // the HUD.
    m_fixture->backend().setReply("/primaryRigisterController/checkRequiredOptions",
                                  FakeBackend::Reply::silence());
    // Status 500 with an empty body makes the shop load fail.
    m_fixture->backend().setReply("/mt/queryShopInfo", FakeBackend::Reply::raw(500, ""));
    // The drugstore centre writes the failure itself to the log.
    if (retry)
        QTest::ignoreMessage(QtWarningMsg, "error=HTTP status 500");
    m_screen = new TerminalCentreViewController(TerminalCentreVariant::of(Kind(kind)));
    m_fixture->show(m_screen);
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("网路异常,请重试!"));
    AlertView *alert = m_fixture->harness().waitForAlert(retry ? 5000 : 200);
    QCOMPARE(alert != nullptr, retry);
    if (!retry)
        return;
    QCOMPARE(alert->title(), QString("网络超时,请重试!"));
    QCOMPARE(alert->buttonTitles(), QStringList({"确定", "取消"}));
    // The next load succeeds, so confirming the alert reloads the record and fills the form.
    m_fixture->backend().setReply("/mt/queryShopInfo",
                                  FakeBackend::Reply::json(QJsonObject{{"result", fullRecord()}}));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QTRY_COMPARE(text("telNumField"), QString("13800000013"));
}

// Each row calls the filter directly: the text before the edit, the start and length of the range
// being replaced, the replacement, and whether the change is accepted. Restricted selects the
// chain-store ID rule. For example, a twelfth phone digit or a letter is refused, while 14 digits
// pasted at position 0 are accepted. Tag 2 refuses a deletion at 24 in a 25-character text but
// accepts one at 10. Tag 5 has no length limit, tag 9 stops at 10 characters, the ID stops at 18,
// and the code stops at 6.
void TestTerminalCentreViewController::textFilters_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("phone: 12th digit") << 1 << false << "13800000013" << 11 << 0 << "1" << false;
    QTest::newRow("phone: 14 digits pasted at 0") << 1 << false << "" << 0 << 0 << "13800000013123" << true;
    QTest::newRow("phone: letter") << 1 << false << "138" << 3 << 0 << "a" << false;
    QTest::newRow("tag 2: delete at 24") << 2 << false << QString(25, 'a') << 24 << 1 << "" << false;
    QTest::newRow("tag 2: delete at 10") << 2 << false << QString(25, 'a') << 10 << 1 << "" << true;
    QTest::newRow("tag 5: any length") << 5 << false << QString(300, 'a') << 300 << 0 << "b" << true;
    QTest::newRow("tag 9: position 10") << 9 << false << QString(10, '1') << 10 << 0 << "1" << false;
    QTest::newRow("id: x at 17") << 10 << true << QString(17, '1') << 17 << 0 << "x" << true;
    QTest::newRow("id: z refused in the chain store") << 10 << true << "1" << 1 << 0 << "z" << false;
    QTest::newRow("id: z elsewhere") << 10 << false << "1" << 1 << 0 << "z" << true;
    QTest::newRow("id: position 18") << 10 << false << QString(18, '1') << 18 << 0 << "1" << false;
    QTest::newRow("code: 7th digit") << 11 << false << "123456" << 6 << 0 << "7" << false;
}

void TestTerminalCentreViewController::textFilters() {
    QFETCH(int, tag);
    QFETCH(bool, restricted);
    QFETCH(QString, before);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, replacement);
    QFETCH(bool, accepted);
    const TextInputRule rule = TerminalCentreViewController::ruleForTag(tag, restricted);
    QCOMPARE(TextInputFilter::shouldChangeCharacters(before, start, length, replacement, rule).accepted,
             accepted);
}

// A save with no change needs no code and sends no request. It shows a success alert, whose title
// ends in "!" only for the integration centre. A record with no ID key still counts as unchanged,
// but a null orgCode counts as a change, so the code check runs.
void TestTerminalCentreViewController::nothingChanged_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<QString>("title");
    QTest::newRow("drugstore") << int(Kind::Drugstore) << QJsonObject{} << true << "保存成功";
    QTest::newRow("integration") << int(Kind::Integration) << QJsonObject{} << true << "保存成功!";
    QTest::newRow("no ID number in the record")
        << int(Kind::Drugstore) << QJsonObject{{"entityIdentity", QJsonValue::Undefined}} << true
        << "保存成功";
    QTest::newRow("null organisation code")
        << int(Kind::Drugstore) << QJsonObject{{"orgCode", QJsonValue::Null}} << false << "";
}

void TestTerminalCentreViewController::nothingChanged() {
    QFETCH(int, kind);
    QFETCH(QJsonObject, changes);
    QFETCH(bool, unchanged);
    QFETCH(QString, title);
    QJsonObject record = fullRecord();
    // An Undefined value in the changes means the key is removed from the record instead of set.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isUndefined())
            record.remove(it.key());
        else
            record.insert(it.key(), it.value());
    }
    showCentre(Kind(kind), record);
    // Clearing the recorded load means requestCount covers only what the save itself sends.
    m_fixture->backend().clearRequests();
    m_screen->saveBtn()->click();
    if (!unchanged) {
        QCOMPARE(m_fixture->alertText(), QString("请输入六位有效验证码!"));
        return;
    }
    AlertView *alert = m_fixture->harness().visibleAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), title);
    QVERIFY(alert->message().isEmpty());
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QTRY_COMPARE(m_fixture->top(), m_fixture->login());
    QCOMPARE(m_fixture->backend().requestCount(), 0);
}

void TestTerminalCentreViewController::uploadPhoto(const FakeBackend::Reply &reply) {
    m_fixture->backend().setReply("/mt/fileUpload", reply);
    // The upload count from before the pick lets the wait below see a new upload even when the
    // same test uploads twice.
    const int uploads = int(m_fixture->backend().requests("/mt/fileUpload").size());
    // An action sheet still closing from an earlier pick would take the button press meant for the
    // new one.
    QTRY_VERIFY(!m_fixture->harness().visibleActionSheet());
    m_screen->Openimagepicker();
    QVERIFY(m_fixture->harness().pressActionSheetButton("相册"));
    QTRY_VERIFY(m_fixture->backend().requests("/mt/fileUpload").size() > uploads);
    // The upload is finished when the progress panel hides again.
    QTRY_VERIFY(!m_screen->photo()->progressbgview()->isVisible());
}

void TestTerminalCentreViewController::onlyANewPhotoStillNeedsTheCode() {
    // The injected source returns a 120x90 image held in memory, typed as public.image, so no file
    // is needed.
    ImagePicker::setCameraAvailableOverride(false);
    ImagePicker::setInjectedSource([](ImagePicker::SourceType) -> std::optional<PickedMedia> {
        QImage licence(120, 90, QImage::Format_RGB32);
        licence.fill(QColor(40, 160, 90));
        return PickedMedia::fromImage(licence, "public.image");
    });
    m_fixture->backend().setReply("/mt/updateShopInfo", AccountScreenFixture::reply("success"));
    showCentre(Kind::ChainStore);
    // A refused upload alone is no change.
    uploadPhoto(AccountScreenFixture::reply("fail", {{"msg", "/upload/licence/refused.png"}}));
    QCOMPARE(m_screen->isUpload(), 0);
    m_screen->saveBtn()->click();
    QCOMPARE(m_fixture->harness().visibleAlert()->title(), QString("保存成功"));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));

    // A second screen is shown after confirming the first save; showCentre's clearRequests keeps
    // the first load's request from satisfying this wait.
    showCentre(Kind::ChainStore);
    uploadPhoto(AccountScreenFixture::reply("success", {{"msg", "/upload/licence/u7.png"}}));
    // A successful upload sets isUpload to 1, and from then on saving needs the six-digit code.
    QTRY_COMPARE(m_screen->isUpload(), 1);
    QCOMPARE(text("imageInfo"), QString("营业执照已上传"));
    m_screen->saveBtn()->click();
    QCOMPARE(m_fixture->alertText(), QString("请输入六位有效验证码!"));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QTest::keyClicks(m_screen->codeTextField(), "888888");
    m_screen->saveBtn()->click();
    // The saved licenceImg is the path from the upload reply, not the record's old one.
    QCOMPARE(m_fixture->waitForRequest("/mt/updateShopInfo").fields.value("licenceImg").toString(),
             QString("/upload/licence/u7.png"));
}

// Each row clears one field and expects that field's alert and no request. Clearing the ID in the
// chain store, where the failed options check leaves it optional, sends a request with an empty
// entityIdentity instead.
void TestTerminalCentreViewController::saveChecks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("clear");
    QTest::addColumn<QString>("alert");
    const int store = int(Kind::ChainStore);
    QTest::newRow("phone") << store << "telNumField"
                           << "请填写正确的手机号!";
    QTest::newRow("name") << store << "terminalNameField"
                          << "请填写终端名称!";
    QTest::newRow("address") << store << "detailAddressField"
                             << "请填写详细地址!";
    QTest::newRow("licence") << store << "busLicenseCodeField"
                             << "请填写营业执照号!";
    QTest::newRow("tax id") << store << "taxIdField"
                            << "请填写税务登记证号!";
    QTest::newRow("organisation code") << store << "organizationCodeField"
                                       << "请填写组织机构代码!";
    QTest::newRow("operating licence") << store << "operateCodeField"
                                       << "请填写经营许可证号!";
    QTest::newRow("person in charge") << store << "corporationField"
                                      << "请填写法人或者负责人姓名!";
    QTest::newRow("ID not required") << store << "shopDrugCorporationField"
                                     << "";
}

void TestTerminalCentreViewController::saveChecks() {
    QFETCH(int, kind);
    QFETCH(QString, clear);
    QFETCH(QString, alert);
    // The failing reply keeps the screen in place after a save that gets through; its msg is the
    // alert expected in that case.
    m_fixture->backend().setReply("/mt/updateShopInfo",
                                  AccountScreenFixture::reply("fail", {{"msg", "验证码错误!"}}));
    showCentre(Kind(kind));
    m_screen->field(clear)->clear();
    m_screen->codeTextField()->setText("888888");
    m_screen->saveBtn()->click();
    if (alert.isEmpty()) {
        QCOMPARE(m_fixture->waitForRequest("/mt/updateShopInfo").fields.value("entityIdentity").toString(),
                 QString());
        QTRY_COMPARE(m_fixture->alertText(), QString("验证码错误!"));
        return;
    }
    QCOMPARE(m_fixture->alertText(), alert);
    AppHarness::settle(50);
    // The 50 ms settle gives a request that was wrongly sent time to be recorded before the check.
    QVERIFY(m_fixture->backend().requests("/mt/updateShopInfo").isEmpty());
}

// Only the drugstore sends businessLicence, and the integration centre's success title differs
// from the others.
void TestTerminalCentreViewController::saveRequestAndOutcome_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("operateRow");
    QTest::addColumn<QString>("title");
    QTest::newRow("drugstore") << int(Kind::Drugstore) << true << "修改成功!";
    QTest::newRow("health centre") << int(Kind::HealthCentre) << false << "修改成功!";
    QTest::newRow("integration") << int(Kind::Integration) << false << "保存成功!";
}

void TestTerminalCentreViewController::saveRequestAndOutcome() {
    QFETCH(int, kind);
    QFETCH(bool, operateRow);
    QFETCH(QString, title);
    // The 50 ms delay keeps the "saving" HUD up long enough to be read right after the click.
    m_fixture->backend().setReply("/mt/updateShopInfo", AccountScreenFixture::reply("success").delayed(50));
    showCentre(Kind(kind));
    m_screen->field("detailAddressField")->clear();
    AppHarness::type(m_screen->field("detailAddressField"), "延安路258号");
    QTest::keyClicks(m_screen->codeTextField(), "888888");
    m_screen->saveBtn()->click();
    QCOMPARE(m_fixture->harness().hud().status, QString("正在保存..."));
    const RecordedRequest request = m_fixture->waitForRequest("/mt/updateShopInfo");
    // An exact comparison, so a key sent but not listed here fails the test just as a missing one
    // does.
    QJsonObject expected{{"id", AccountScreenFixture::UserId},
                         {"entityMobile", "13800000013"},
                         {"shopName", "康宁医药连锁湖滨店"},
                         {"shopAddress", "延安路258号"},
                         {"licence", "91330106MA20020003"},
                         {"licenceImg", "/upload/licence/MD330102007.png"},
                         {"taxId", "3301060020003X"},
                         {"orgCode", "MA2020003"},
                         {"legalEntity", "陈立华"},
                         {"entityIdentity", "330106198001010003"},
                         {"checkCode", "888888"}};
    if (operateRow)
        expected.insert("businessLicence", "浙AA5710003");
    QCOMPARE(request.fields, expected);
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), title);
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QTRY_COMPARE(m_fixture->top(), m_fixture->login());
}

void TestTerminalCentreViewController::saveNetworkFailureKeepsTheForm() {
    // Status 503 fails the save at the network level; the screen must stay put with its edits and
    // an enabled save button.
    m_fixture->backend().setReply("/mt/updateShopInfo", FakeBackend::Reply::raw(503, "busy"));
    showCentre(Kind::Drugstore);
    m_screen->field("taxIdField")->setText("330106002000399");
    QTest::keyClicks(m_screen->codeTextField(), "888888");
    // With the clock frozen, hudSeconds reports the HUD's full duration, 1.5 s, instead of time
    // actually passed.
    AppHarness::freezeClock();
    Clock::setScale(1.0); // the error HUD stays its full time, long enough to be seen
    m_screen->saveBtn()->click();
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("网络异常，请重试!"));
    QCOMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(AppHarness::hudSeconds(), 1.5);
    QCOMPARE(m_fixture->top(), m_screen.data());
    QCOMPARE(text("taxIdField"), QString("330106002000399"));
    QVERIFY(m_screen->saveBtn()->isEnabled());
}

void TestTerminalCentreViewController::aSecondSaveWaitsForTheFirst() {
    // The required options come late and take the shared HUD away while the save still runs.
    FakeBackend &backend = m_fixture->backend();
    backend.setReply("/mt/queryShopInfo", FakeBackend::Reply::json(QJsonObject{{"result", fullRecord()}}));
    // The options reply arrives at 700 ms, while the save, answered at 1500 ms, is still waiting.
    backend.setReply("/primaryRigisterController/checkRequiredOptions",
                     AccountScreenFixture::reply("fail").delayed(700));
    backend.setReply("/mt/updateShopInfo",
                     AccountScreenFixture::reply("fail", {{"msg", "验证码错误!"}}).delayed(1500));
    m_screen = new TerminalCentreViewController(TerminalCentreVariant::of(Kind::ChainStore));
    m_fixture->show(m_screen);
    QTRY_COMPARE(text("telNumField"), QString("13800000013"));
    m_screen->field("taxIdField")->setText("330106002000399");
    QTest::keyClicks(m_screen->codeTextField(), "888888");
    m_screen->saveBtn()->click();
    m_fixture->waitForRequest("/mt/updateShopInfo");
    // The options reply has hidden the shared HUD although the save still runs; the click that
    // follows must not send a second save.
    QTRY_VERIFY(!m_fixture->harness().hud().showing);
    m_screen->saveBtn()->click();
    QTRY_COMPARE(m_fixture->alertText(), QString("验证码错误!"));
    // One save request in all, and the button is enabled again once its failed reply comes back.
    QCOMPARE(backend.requests("/mt/updateShopInfo").size(), 1);
    QVERIFY(m_screen->saveBtn()->isEnabled());
}

// An empty or malformed phone alerts and leaves the button enabled. A valid phone disables the
// button and starts a countdown; oldPhone is sent only when the record had an entityMobile.
void TestTerminalCentreViewController::codeRequest_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("recordPhone");
    QTest::addColumn<QString>("alert");
    QTest::newRow("empty") << "" << true << "请输入手机号!";
    QTest::newRow("malformed") << "2380000001" << true << "手机号不正确!";
    QTest::newRow("sent") << "13900000013" << true << "";
    QTest::newRow("sent without an old phone") << "13900000013" << false << "";
}

void TestTerminalCentreViewController::codeRequest() {
    QFETCH(QString, phone);
    QFETCH(bool, recordPhone);
    QFETCH(QString, alert);
    // Status 500 makes the code request fail, which must show the timeout alert while the
    // countdown keeps the button disabled.
    m_fixture->backend().setReply("/mt/psCode", FakeBackend::Reply::raw(500, ""));
    QJsonObject record = fullRecord();
    if (!recordPhone)
        record.remove("entityMobile");
    showCentre(Kind::Drugstore, record);
    m_screen->telNumField()->setText(phone);
    m_screen->codeBtn()->click();
    if (!alert.isEmpty()) {
        QCOMPARE(m_fixture->alertText(), alert);
        QVERIFY(m_screen->codeBtn()->isEnabled());
        return;
    }
    // The countdown starts on the click itself, before any reply, with its first label at 59
    // seconds.
    QVERIFY(!m_screen->codeBtn()->isEnabled());
    QCOMPARE(m_screen->codeLabel()->text(), QString("59秒后重新获取"));
    const RecordedRequest request = m_fixture->waitForRequest("/mt/psCode");
    QCOMPARE(request.fields.value("phone").toString(), phone);
    QCOMPARE(request.fields.contains("oldPhone"), recordPhone);
    QTRY_COMPARE(m_fixture->alertText(), QString("网络超时,请重新获取验证码"));
    QVERIFY(!m_screen->codeBtn()->isEnabled());
}

// A refused code request shows the reply's msg as the alert, and the request carries only the
// typed phone and the record's phone as oldPhone.
void TestTerminalCentreViewController::refusedCodeRequestShowsItsMessage() {
    m_fixture->backend().setReply("/mt/psCode",
                                  AccountScreenFixture::reply("fail", {{"msg", "该手机号已被使用"}}));
    showCentre(Kind::Integration);
    m_screen->telNumField()->clear();
    QTest::keyClicks(m_screen->telNumField(), "13900000015");
    m_screen->codeBtn()->click();
    QTRY_COMPARE(m_fixture->alertText(), QString("该手机号已被使用"));
    QCOMPARE(m_fixture->waitForRequest("/mt/psCode").fields,
             QJsonObject({{"phone", "13900000015"}, {"oldPhone", "13800000013"}}));
    QVERIFY(!m_screen->codeBtn()->isEnabled()); // the countdown runs on
}

void TestTerminalCentreViewController::repliesReachTheLogBounded() {
    // Both replies this screen writes to the log, each a megabyte with a line break in it.
    const QString huge = QString(1024 * 1024, 'm') + "\n2026-01-01 forged line";
    LogCapture log;
    // The required-options reply carries the huge msg, which reaches the log under the
    // "checkRequiredOptions=" prefix.
    showCentre(Kind::Drugstore, fullRecord(), QStringLiteral("close"),
               AccountScreenFixture::reply("fail", {{"msg", huge}}));
    // Emitting uploadReplied directly reaches the upload's log line without going through the
    // picker.
    emit m_screen->photo()->uploadReplied(QJsonObject{{"result", "fail"}, {"msg", huge}});
    // Each prefix must give exactly one line, shorter than 1024 characters, with no line break,
    // that still holds the start of the message.
    for (const QString prefix : {"checkRequiredOptions=", "上传图片成功"}) {
        const QStringList lines = log.linesStartingWith(prefix);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().size() < 1024, qPrintable(prefix));
        QVERIFY(!lines.first().contains('\n'));
        QVERIFY(lines.first().contains("mmmm"));
    }
}

QTEST_MAIN(TestTerminalCentreViewController)
#include "tst_terminalcentreviewcontroller.moc"
