/*
 * Drives a terminal account's personal-centre screen. viewDidLoad builds the form rows, requests
 * the terminal record from /mt/queryShopInfo and asks which identity fields are required. onLoaded
 * keeps the record in m_dataDic, and fillForm spreads it over fields that it finds by object name.
 * A save first compares the editable fields and any new photo upload with m_dataDic. It then
 * requires a six-character SMS code and filled fields before posting to /mt/updateShopInfo. The
 * variant decides the request shape, the optional rows, captions, log formats and alert titles, so
 * every branch on m_variant must agree with the rows initview created.
 */
#include "TerminalCentreViewController.h"

#include "ProfileForm.h"
#include "RequiredIdentity.h"

#include "app/AppDelegate.h"
#include "core/LegacyNumber.h"
#include "core/LogText.h"
#include "net/BaseEngine.h"
#include "net/ParamCipher.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "ui/account/photo/LicencePhotoUpload.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/RegistrationKind.h"
#include "ui/shell/common/Utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Tags for this screen's three alerts: 101 after a successful save, 102 when nothing changed, and
// 104 for the load retry.
constexpr int SavedTag = 101;
constexpr int UnchangedTag = 102;
constexpr int RetryTag = 104;

// The logged-in user id, as stored under "userId" in UserDefaults. It is sent as the id of both
// the load request and the save request.
QJsonValue userId() {
    return QJsonValue::fromVariant(UserDefaults::standard().value(QStringLiteral("userId")));
}

// Null, missing and non-text values show as empty text.
bool isEmptyValue(const QJsonValue &value) {
    return JsonText::text(value).isEmpty();
}

// Maps enterprise codes 1, 2 and 3 to display names. Any other code gives empty text, which
// fillForm takes as "leave the enterprise field alone".
QString enterpriseName(int enterprise) {
    switch (enterprise) {
    case 1:
        return QStringLiteral("桐安营销");
    case 2:
        return QStringLiteral("桐安总厂");
    case 3:
        return QStringLiteral("桐安中药");
    default:
        return {};
    }
}
} // namespace

// Only keeps a copy of the variant. No widgets exist until viewDidLoad runs initview.
TerminalCentreViewController::TerminalCentreViewController(const TerminalCentreVariant &variant,
                                                           QWidget *parent)
    : ViewController(parent)
    , m_variant(variant) {}

// Tags are the numbers initview passes: 1 is the phone (digits, 11), 2 the terminal name and 7 the
// corporation (20 each), 3 the address (80), 4 the licence number (22), 6 the tax id (25), 9 the
// organisation code (10), 10 the ID number (18) and 11 the SMS code (digits, 6). Tag 5, the
// operating licence, reaches the default and accepts any text.
TextInputRule TerminalCentreViewController::ruleForTag(int tag, bool idCharactersRestricted) {
    switch (tag) {
    case 1:
        return TextInputRule::digits(11);
    case 2:
    case 7:
        return TextInputRule::limitedTo(20);
    case 3:
        return TextInputRule::limitedTo(80);
    case 4:
        return TextInputRule::limitedTo(22);
    case 6:
    case 8:
        return TextInputRule::limitedTo(25);
    case 9:
        return TextInputRule::limitedTo(10);
    case 10:
        // With the restriction, only digits and x or y in either case pass, still capped at 18
        // characters. Without it, any 18 characters are allowed.
        return idCharactersRestricted ? TextInputRule::allowing(QStringLiteral("0123456789xyXY"), 18)
                                      : TextInputRule::limitedTo(18);
    case 11:
        return TextInputRule::digits(6);
    default:
        return TextInputRule::anyText();
    }
}

FilteredLineEdit *TerminalCentreViewController::field(const QString &objectName) const {
    return findChild<FilteredLineEdit *>(objectName);
}

// Order matters. initview creates m_scrollView and m_imageInfo, which the photo helper is built
// on. fillForm calls m_photo, so the helper must exist by the time a load reply is handled.
void TerminalCentreViewController::viewDidLoad() {
    setTitle(QStringLiteral("个人中心"));
    setObjectName(m_variant.sceneId);
    initview();
    GetTerInfoDetail();
    // Starts with no new photo. uploadSucceeded sets this to 1, and nothingChanged treats 1 as a
    // change even when every text field still matches the record.
    m_isUpload = 0;
    m_photo = new LicencePhotoUpload(this, m_scrollView, m_imageInfo);
    m_photo->setProgressOffsets(m_variant.progressBarY, m_variant.progressTextY);
    connect(m_photo, &LicencePhotoUpload::uploadReplied, this, [this](const QJsonValue &reply) {
        // Upload replies are logged through the variant's own format string, with the compact JSON
        // passed through LogText::outside.
        qInfo().noquote() << m_variant.uploadLogFormat.arg(LogText::outside(JsonText::compact(reply)));
    });
    connect(m_photo, &LicencePhotoUpload::uploadSucceeded, this, [this] { m_isUpload = 1; });
    installStandardBackButton();
    // Runs after the form exists, so the callback can reach m_idLabel.
    askRequiredOptions();
}

// Builds an input row. The text rule comes from ruleForTag with the variant's ID restriction, and
// the caption label is handed back through label when one is asked for.
FilteredLineEdit *TerminalCentreViewController::editableField(const QString &objectName, int tag,
                                                              const QString &caption, QLabel **label) {
    FilteredLineEdit *edit = FormRows::field(objectName, tag);
    edit->setRule(ruleForTag(tag, m_variant.idCharactersRestricted));
    edit->setStyleSheet(QStringLiteral("font-size: 14px; background: transparent;"));
    ProfileForm::row(m_rows, caption, edit, label);
    return edit;
}

// Read-only row. The user can see its value, but SaveInfoAction never sends it. fillForm fills it
// later by object name.
FilteredLineEdit *TerminalCentreViewController::shownField(const QString &objectName, const QString &caption,
                                                           QLabel **label) {
    FilteredLineEdit *shown = ProfileForm::readOnlyField(objectName);
    ProfileForm::row(m_rows, caption, shown, label);
    return shown;
}

void TerminalCentreViewController::initview() {
    m_scrollView = ProfileForm::scrollView(this, &m_bgView, &m_rows);
    // Health centres and integration terminals get practising-licence captions instead of
    // business-licence captions, for both the number row and the photo row.
    const bool medical = m_variant.kind == TerminalCentreVariant::Kind::HealthCentre ||
                         m_variant.kind == TerminalCentreVariant::Kind::Integration;
    // Superior rows exist only when superiorRows is set. Their captions name the chain
    // headquarters for chain stores and the township health centre otherwise. fillForm checks the
    // same flag before filling them.
    if (m_variant.superiorRows) {
        const bool store = m_variant.kind == TerminalCentreVariant::Kind::ChainStore;
        shownField(QStringLiteral("superiorTelNumField"),
                   store ? QStringLiteral("连锁总部手机号:") : QStringLiteral("乡镇卫生院手机号:"));
        shownField(QStringLiteral("superiorTerCodeField"),
                   store ? QStringLiteral("连锁总部编码:") : QStringLiteral("乡镇卫生院编码:"));
        shownField(QStringLiteral("superiorTerNameField"),
                   store ? QStringLiteral("连锁总部名称:") : QStringLiteral("乡镇卫生院名称:"));
    }
    shownField(QStringLiteral("terCodeField"), QStringLiteral("终端编码:"));
    shownField(QStringLiteral("registerAreaField"), QStringLiteral("注册区域:"));
    shownField(QStringLiteral("registerTypeField"), QStringLiteral("注册类型:"));
    m_telNumField = editableField(QStringLiteral("telNumField"), 1, QStringLiteral("* 手机号:"));
    editableField(QStringLiteral("terminalNameField"), 2, QStringLiteral("* 终端名称:"));
    editableField(QStringLiteral("detailAddressField"), 3, QStringLiteral("* 详细地址:"));
    editableField(QStringLiteral("busLicenseCodeField"), 4,
                  medical ? QStringLiteral("* 执业许可证号:") : QStringLiteral("* 营业执照号:"));

    m_imageInfo = ProfileForm::readOnlyField(QStringLiteral("imageInfo"));
    ProfileForm::photoRow(
        m_rows, medical ? QStringLiteral("执业许可证照片:") : QStringLiteral("营业执照照片:"), m_imageInfo,
        nullptr, this, [this] { Openimagepicker(); }, [this] { PreviewimageAction(); });

    editableField(QStringLiteral("taxIdField"), 6, QStringLiteral("* 税务登记证号:"));
    editableField(QStringLiteral("organizationCodeField"), 9, QStringLiteral("* 组织机构代码:"));
    // The operating-licence row is optional. LocationVerification, nothingChanged and
    // SaveInfoAction all cope with its absence.
    if (m_variant.operateRow)
        editableField(QStringLiteral("operateCodeField"), 5, QStringLiteral("* 经营许可证号:"));
    editableField(QStringLiteral("corporationField"), 7, QStringLiteral("* 法人或负责人:"));
    // The ID field and its label take object names from the variant. The caption starts without a
    // star, and askRequiredOptions later passes this label to RequiredIdentity::markCaption.
    m_idField = editableField(m_variant.idFieldName, 10, QStringLiteral("身份证号:"), &m_idLabel);
    m_idLabel->setObjectName(m_variant.idLabelName);
    // The franchisee caption shown here is only the default. fillForm rewrites it from the reply's
    // race value.
    shownField(QStringLiteral("franchiseesField"), QStringLiteral("* 专营商:"), &m_franchiseesLabel);
    m_franchiseesLabel->setObjectName(QStringLiteral("franchiseesLabel"));
    shownField(QStringLiteral("monopolyField"), QStringLiteral("专管经理:"));
    shownField(QStringLiteral("enterpriseField"), QStringLiteral("所属企业:"));

    // The SMS code field is not built through editableField, so it gets the tag-11 rule directly
    // with no restriction flag.
    m_codeTextField = FormRows::field(QStringLiteral("codeTextField"), 11, QStringLiteral("请输入验证码"));
    m_codeTextField->setRule(ruleForTag(11, false));
    m_codeBtn = FormRows::codeButton(QStringLiteral("codeBtn"), QStringLiteral("codeLabel"), QSize(110, 32),
                                     QColor(224, 64, 64), &m_codeLabel);
    connect(m_codeBtn, &QPushButton::clicked, this, &TerminalCentreViewController::GetVerificationCode);
    ProfileForm::row(m_rows, QStringLiteral("验证码:"), m_codeTextField, nullptr, m_codeBtn);

    // Pressing Enter on the screen triggers this button, so it shares SaveInfoAction's checks.
    m_saveBtn = ProfileForm::closingButton(m_rows, QStringLiteral("保存"), QStringLiteral("saveBtn"));
    connect(m_saveBtn, &QPushButton::clicked, this, &TerminalCentreViewController::SaveInfoAction);
    FormRows::submitOnEnter(this, m_saveBtn);
}

// Dismisses any loading or saving indicator still up when the screen goes away.
void TerminalCentreViewController::viewWillDisappear(bool) {
    ProgressHUD::dismiss();
}

// A failed request is ignored, leaving m_required at 0 so the ID number stays optional. A reply
// changes m_required only when markCaption returns a value.
void TerminalCentreViewController::askRequiredOptions() {
    Utils::CheckRequiredOptions(
        this,
        [this](const QJsonValue &reply) {
            qInfo().noquote()
                << QStringLiteral("checkRequiredOptions=%1").arg(LogText::outside(JsonText::compact(reply)));
            if (const auto required =
                    RequiredIdentity::markCaption(m_idLabel, reply, QStringLiteral("identity_terminal")))
                m_required = *required;
        },
        [](const NetworkError &) {});
}

// Shows the loading indicator first. Every path, success or failure, ends in onLoaded or
// onLoadFailed, which deal with it.
void TerminalCentreViewController::GetTerInfoDetail() {
    ProgressHUD::show(QStringLiteral("加载中..."));
    BaseEngine *client = AppDelegate::sharedEngine();
    // Without an engine, a local error goes straight to onLoadFailed, so the retry alert can still
    // be offered.
    if (!client) {
        onLoadFailed(NetworkError{NetworkError::Kind::Local, 0, QStringLiteral("no request engine")});
        return;
    }
    auto completion = [this](const QJsonValue &reply) { onLoaded(reply); };
    auto failure = [this](const NetworkError &error) { onLoadFailed(error); };
    // With rawIdLoad, the id text is encrypted with ParamCipher and posted through
    // postSomethingToAES with the login-success sign header. Otherwise, the plain id goes as JSON
    // through postEncrypted.
    if (m_variant.rawIdLoad) {
        const QString encrypted = ParamCipher::AES128ParmEncryptWithKey(JsonText::text(userId()));
        client->postSomethingToAES(QStringLiteral("/mt/queryShopInfo"), {{QStringLiteral("id"), encrypted}},
                                   Utils::SignHeaderWithLoginSuccess(), this, completion, failure);
    } else {
        client->postEncrypted(QStringLiteral("/mt/queryShopInfo"),
                              QJsonObject{{QStringLiteral("id"), userId()}},
                              BaseEngine::SignVariant::LoginSuccess, this, completion, failure);
    }
}

// Takes reply.result as the record. When result is not an object, m_dataDic keeps its earlier
// content (empty on a first load) and the form stays as it was. With an empty m_dataDic, every
// same() check in nothingChanged fails, so any save goes on to validation.
void TerminalCentreViewController::onLoaded(const QJsonValue &value) {
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    const QJsonValue result = reply.value(QStringLiteral("result"));
    // Only an object is a record; the record itself (phones, ID numbers) stays out of the log.
    if (!result.isObject()) {
        qInfo().noquote() << m_variant.loadLogFormat.arg(QStringLiteral("(no record)"));
        return;
    }
    m_dataDic = result.toObject();
    // Only the field count is logged, never the record's values.
    qInfo().noquote() << m_variant.loadLogFormat.arg(
        QStringLiteral("(record of %1 fields)").arg(m_dataDic.size()));
    // race sits at the top level of the reply, beside result, not inside the record.
    fillForm(m_dataDic, reply.value(QStringLiteral("race")));
}

// Without retryAfterLoadFailure, only the error toast shows. With it, the message is logged, the
// toast shows and an alert offers a retry. Index 0, the 确定 button, calls GetTerInfoDetail again,
// which can fail and offer the alert once more.
void TerminalCentreViewController::onLoadFailed(const NetworkError &error) {
    if (!m_variant.retryAfterLoadFailure) {
        ProgressHUD::showError(QStringLiteral("网路异常,请重试!"), m_variant.loadErrorSeconds);
        return;
    }
    qWarning().noquote() << QStringLiteral("error=%1").arg(LogText::outside(error.message));
    ProgressHUD::showError(QStringLiteral("网路异常,请重试!"), m_variant.loadErrorSeconds);
    auto *alert = new AlertView(QStringLiteral("网络超时,请重试!"), QString(), QStringLiteral("确定"),
                                {QStringLiteral("取消")});
    alert->setTag(RetryTag);
    alert->setCallback(
        [this](AlertView *, int index) {
            if (index == 0)
                GetTerInfoDetail();
        },
        this);
    alert->show();
}

void TerminalCentreViewController::fillForm(const QJsonObject &record, const QJsonValue &race) {
    // Fields this variant did not build, such as the superior rows or the operating licence, are
    // skipped because field() finds nothing.
    auto setText = [this](const QString &name, const QJsonValue &value) {
        if (FilteredLineEdit *edit = field(name)) {
            edit->setText(JsonText::text(value));
            edit->setCursorPosition(0); // the start of a long value shows
        }
    };
    auto value = [&record](const char *key) { return record.value(QLatin1String(key)); };

    if (m_variant.superiorRows) {
        setText(QStringLiteral("superiorTelNumField"), value("terminalMobile"));
        setText(QStringLiteral("superiorTerCodeField"), value("terminalCode"));
        setText(QStringLiteral("superiorTerNameField"), value("terminalName"));
    }
    // race "close" or "open" picks the franchisee caption. Any other value, including a missing
    // one, re-sets the label's current plain text with its star.
    const QString raceText = race.toString();
    QString caption = FormRows::plainText(m_franchiseesLabel);
    if (raceText == QLatin1String("close"))
        caption = QStringLiteral("* 所属专营商:");
    else if (raceText == QLatin1String("open"))
        caption = QStringLiteral("* 意向专营商:");
    FormRows::setStarredText(m_franchiseesLabel, caption);

    setText(QStringLiteral("terCodeField"), value("uniqueId"));
    // shopType is read through LegacyNumber and mapped to a registration kind. An unknown type
    // leaves the register-type field empty.
    const RegistrationKind *kind =
        RegistrationKinds::forTerminalKind(LegacyNumber::intValue(value("shopType").toVariant()));
    if (kind)
        field(QStringLiteral("registerTypeField"))->setText(kind->caption);
    setText(QStringLiteral("registerAreaField"), value("registZone"));
    setText(QStringLiteral("telNumField"), value("entityMobile"));
    setText(QStringLiteral("terminalNameField"), value("shopName"));
    setText(QStringLiteral("detailAddressField"), value("shopAddress"));
    setText(QStringLiteral("busLicenseCodeField"), value("licence"));
    // The record's image path is handed to the photo helper, and SaveInfoAction reads it back
    // through serviceImagePath. An untouched photo is therefore resubmitted with the same path.
    // The info field reads 已上传 only when a path exists.
    const QString licenceImg = JsonText::text(value("licenceImg"));
    m_photo->setServiceImagePath(licenceImg);
    m_imageInfo->setText(licenceImg.isEmpty() ? QString() : QStringLiteral("已上传"));
    setText(QStringLiteral("taxIdField"), value("taxId"));
    setText(QStringLiteral("organizationCodeField"), value("orgCode"));
    if (m_variant.operateRow)
        setText(QStringLiteral("operateCodeField"), value("businessLicence"));
    setText(QStringLiteral("corporationField"), value("legalEntity"));
    // Set through m_idField because the field's object name comes from the variant.
    m_idField->setText(JsonText::text(value("entityIdentity")));
    // An empty franchiseesId shows 暂无专营商. Otherwise realname is shown.
    field(QStringLiteral("franchiseesField"))
        ->setText(isEmptyValue(value("franchiseesId")) ? QStringLiteral("暂无专营商")
                                                       : JsonText::text(value("realname")));
    setText(QStringLiteral("monopolyField"), value("monopolizeManager"));

    // Example: enterprise 2 with franchiseesId 2 first shows the mapped name for 2, then realname
    // overwrites it because the two texts match. Enterprise 7 with franchiseesId 7 has no mapped
    // name and goes straight to realname. Enterprise 7 with franchiseesId 8 leaves the field
    // untouched.
    FilteredLineEdit *enterprise = field(QStringLiteral("enterpriseField"));
    const QString enterpriseText = enterpriseName(LegacyNumber::intValue(value("enterprise").toVariant()));
    if (!enterpriseText.isEmpty())
        enterprise->setText(enterpriseText);
    // Registration offers the chosen franchisee as a further enterprise.
    if (!isEmptyValue(value("enterprise")) &&
        JsonText::text(value("enterprise")) == JsonText::text(value("franchiseesId")))
        enterprise->setText(JsonText::text(value("realname")));
}

// Clears focus from every widget under the form background, so no field is left mid-edit while the
// picker is open.
void TerminalCentreViewController::endEditing() {
    for (QWidget *child : m_bgView->findChildren<QWidget *>())
        child->clearFocus();
}

void TerminalCentreViewController::Openimagepicker() {
    endEditing();
    m_photo->Openimagepicker();
}

void TerminalCentreViewController::PreviewimageAction() {
    m_photo->PreviewimageAction();
}

// The phone must be non-empty and pass Utils::checkPhoneNumInput, and each failure gets its own
// alert. Only then are 59, the code label and the button handed to Utils::CustomTimes. This
// happens before the request is sent, whatever its outcome.
void TerminalCentreViewController::GetVerificationCode() {
    const QString phone = m_telNumField->text();
    if (phone.isEmpty()) {
        Utils::showAlertView(QStringLiteral("请输入手机号!"));
        return;
    }
    if (!Utils::checkPhoneNumInput(phone)) {
        Utils::showAlertView(QStringLiteral("手机号不正确!"));
        return;
    }
    Utils::CustomTimes(59, m_codeLabel, m_codeBtn);
    GetCodeFromServices();
}

// Posts the phone text as it is now. When the loaded record has a non-null entityMobile, that
// value goes along as oldPhone; before a record loads, oldPhone is left out. A reply whose result
// is not "success" shows its msg, and success shows nothing. A missing engine and a network
// failure both show the timeout alert.
void TerminalCentreViewController::GetCodeFromServices() {
    auto onError = [](const NetworkError &) {
        Utils::showAlertView(QStringLiteral("网络超时,请重新获取验证码"));
    };
    BaseEngine *client = AppDelegate::sharedEngine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    QJsonObject fields{{QStringLiteral("phone"), m_telNumField->text()}};
    const QJsonValue oldPhone = m_dataDic.value(QStringLiteral("entityMobile"));
    if (!oldPhone.isUndefined() && !oldPhone.isNull())
        fields.insert(QStringLiteral("oldPhone"), oldPhone);
    client->postEncrypted(
        QStringLiteral("/mt/psCode"), fields, BaseEngine::SignVariant::LoginSuccess, this,
        [](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success"))
                Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        },
        onError);
}

// True only when every editable field matches m_dataDic and no new photo was uploaded. Example: a
// record with shopName null and an empty name field still counts as changed, so the save goes on
// to validation.
bool TerminalCentreViewController::nothingChanged() const {
    // A record value equals a field only when it is text (or a number) with the same characters.
    auto same = [this](const QString &name, const char *key) {
        const QJsonValue value = m_dataDic.value(QLatin1String(key));
        if (!value.isString() && !value.isDouble())
            return false;
        return field(name)->text() == JsonText::text(value);
    };
    // An absent entityIdentity counts as unchanged only while the ID field is empty. A present one
    // must be text or a number with the same characters.
    const QJsonValue identity = m_dataDic.value(QStringLiteral("entityIdentity"));
    const bool sameIdentity = identity.isUndefined() ? m_idField->text().isEmpty()
                                                     : (identity.isString() || identity.isDouble()) &&
                                                           m_idField->text() == JsonText::text(identity);
    return same(QStringLiteral("telNumField"), "entityMobile") &&
           same(QStringLiteral("terminalNameField"), "shopName") &&
           same(QStringLiteral("detailAddressField"), "shopAddress") &&
           same(QStringLiteral("busLicenseCodeField"), "licence") && m_isUpload != 1 &&
           same(QStringLiteral("taxIdField"), "taxId") &&
           same(QStringLiteral("organizationCodeField"), "orgCode") &&
           (!m_variant.operateRow || same(QStringLiteral("operateCodeField"), "businessLicence")) &&
           same(QStringLiteral("corporationField"), "legalEntity") && sameIdentity;
}

// Alerts the first empty field in table order and stops there. A row this variant did not build
// gives a null edit and is skipped, which is how operateCodeField stays out of variants without
// it. The ID number is checked last, and only when m_required is 1.
bool TerminalCentreViewController::LocationVerification() {
    const struct {
        const char *field;
        const char *fault;
    } checks[] = {
        {"telNumField", "请填写正确的手机号!"},      {"terminalNameField", "请填写终端名称!"},
        {"detailAddressField", "请填写详细地址!"},   {"busLicenseCodeField", "请填写营业执照号!"},
        {"taxIdField", "请填写税务登记证号!"},       {"organizationCodeField", "请填写组织机构代码!"},
        {"operateCodeField", "请填写经营许可证号!"}, {"corporationField", "请填写法人或者负责人姓名!"},
    };
    for (const auto &check : checks) {
        FilteredLineEdit *edit = field(QLatin1String(check.field));
        if (edit && edit->text().isEmpty()) {
            // The table holds UTF-8 char literals, so the message is decoded with fromUtf8.
            Utils::showAlertView(QString::fromUtf8(check.fault));
            return false;
        }
    }
    if (m_idField->text().isEmpty() && m_required == 1) {
        Utils::showAlertView(QStringLiteral("请输入身份证号码!"));
        return false;
    }
    return true;
}

// Checks run in this order. An unchanged form ends with the unchanged alert, whose confirm button
// pops the screen, before the SMS code is looked at. Then the code must be exactly six characters.
// Then LocationVerification must pass.
void TerminalCentreViewController::SaveInfoAction() {
    if (nothingChanged()) {
        auto *alert = new AlertView(m_variant.unchangedTitle, QString(), QStringLiteral("确定"));
        alert->setTag(UnchangedTag);
        alert->setCallback(
            [this](AlertView *, int index) {
                if (index == 0 && navigationController())
                    navigationController()->popViewController(true);
            },
            this);
        alert->show();
        return;
    }
    // Example: a five-digit entry stops here with an alert, even when every other field is valid.
    if (m_codeTextField->text().size() != 6) {
        Utils::showAlertView(QStringLiteral("请输入六位有效验证码!"));
        return;
    }
    if (!LocationVerification())
        return;
    // Dereferences field() unchecked. Every name passed is built in all variants, except
    // operateCodeField, which is read only when operateRow is set.
    auto text = [this](const char *name) { return field(QLatin1String(name))->text(); };
    QJsonObject fields{{QStringLiteral("id"), userId()},
                       {QStringLiteral("entityMobile"), text("telNumField")},
                       {QStringLiteral("shopName"), text("terminalNameField")},
                       {QStringLiteral("shopAddress"), text("detailAddressField")},
                       {QStringLiteral("licence"), text("busLicenseCodeField")},
                       {QStringLiteral("licenceImg"), m_photo->serviceImagePath()},
                       {QStringLiteral("taxId"), text("taxIdField")},
                       {QStringLiteral("orgCode"), text("organizationCodeField")},
                       {QStringLiteral("legalEntity"), text("corporationField")},
                       {QStringLiteral("entityIdentity"), m_idField->text()},
                       {QStringLiteral("checkCode"), m_codeTextField->text()}};
    if (m_variant.operateRow)
        fields.insert(QStringLiteral("businessLicence"), text("operateCodeField"));
    ProgressHUD::show(QStringLiteral("正在保存..."));
    // The button is marked busy until onSaveReply or onError clears it, so both paths must restore
    // it.
    FormRows::setBusy(m_saveBtn, true);
    auto onError = [this](const NetworkError &) {
        FormRows::setBusy(m_saveBtn, false);
        ProgressHUD::dismiss();
        ProgressHUD::showError(QStringLiteral("网络异常，请重试!"), 1.5);
    };
    BaseEngine *client = AppDelegate::sharedEngine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/updateShopInfo"), fields, BaseEngine::SignVariant::LoginSuccess,
        BaseEngine::Effect::Changes, this, [this](const QJsonValue &reply) { onSaveReply(reply); }, onError);
}

// Restores the button and dismisses the indicator before looking at the result. A non-success
// result shows the server's msg and leaves the form for another try. On success, index 0 pops back
// to the root screen.
void TerminalCentreViewController::onSaveReply(const QJsonValue &value) {
    FormRows::setBusy(m_saveBtn, false);
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        return;
    }
    auto *alert = new AlertView(m_variant.savedTitle, QString(), QStringLiteral("确定"));
    alert->setTag(SavedTag);
    alert->setCallback(
        [this](AlertView *, int index) {
            if (index == 0 && navigationController())
                navigationController()->popToRootViewController(true);
        },
        this);
    alert->show();
}
