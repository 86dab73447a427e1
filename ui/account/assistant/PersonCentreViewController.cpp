/*
 * Shows a shop assistant's record. The store's phone, code and name, the assistant's code and the
 * region are read-only; the phone, name and identity number can be edited and are saved together
 * with a verification code. On load it builds the form, asks which options are required, to mark
 * the identity caption, and fetches the record. The record's reply fills m_dataDic, which later
 * decides whether a save needs the server at all and supplies the old phone for the code request.
 * A successful save logs the session out, and a failed load offers a retry through an alert.
 */
#include "PersonCentreViewController.h"

#include "RequiredOptions.h"
#include "app/SessionLogout.h"
#include "core/LogText.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NavigationItem.h"
#include "ui/account/region/RegionTable.h"
#include "ui/account/registration/FormScrollArea.h"
#include "ui/account/registration/RegistrationSteps.h"
#include "ui/account/registration/RegistrationStyle.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// NoFocus keeps these display-only fields out of keyboard focus and the tab order, so only the
// editable rows take input.
QLineEdit *readOnlyField(const QString &name) {
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setStyleSheet(QStringLiteral("background: #f7f7f7; color: #666666;"));
    return field;
}

// Each field gets an object name, so it can be found by name with findChild.
FilteredLineEdit *inputField(const QString &name, const TextInputRule &rule) {
    auto *field = new FilteredLineEdit;
    field->setObjectName(name);
    field->setRule(rule);
    return field;
}

// Read from the stored defaults on each request rather than cached, so every call uses the id
// stored at that moment.
QString userId() {
    return UserDefaults::standard().stringForKey(QStringLiteral("userId"));
}

} // namespace

PersonCentreViewController::PersonCentreViewController(QWidget *parent)
    : ViewController(parent) {}

void PersonCentreViewController::viewDidLoad() {
    setTitle(QStringLiteral("个人中心"));
    installStandardBackButton();
    auto *change = new BarButtonItem(QStringLiteral("我要换店"), this);
    connect(change, &BarButtonItem::triggered, this, &PersonCentreViewController::ChangeShopAction);
    navigationItem()->setRightBarButtonItem(change);
    // The form must exist before the requests start, because onRequiredOptions and onRecord write
    // into widgets that buildView creates.
    buildView();
    // Errors from the options check are dropped, so without a reply m_required is never set in
    // this file and the identity number is treated as optional.
    Utils::CheckRequiredOptions(
        this, [this](const QJsonValue &reply) { onRequiredOptions(reply); }, [](const NetworkError &) {});
    // onRecord and onRequiredOptions write to different members, so the order in which their
    // replies arrive does not matter.
    GetInfoDetail();
}

void PersonCentreViewController::buildView() {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("PersonCentreViewController { background: #f2f2f2; }") +
                  RegistrationStyle::formStyleSheet());
    QVBoxLayout *layout = nullptr;
    // install hands back the inner layout through the pointer, and every row added to it ends up
    // inside the scroll area.
    m_scrollView = FormScrollArea::install(this, &layout);
    // An explicit label replaces the caption, which lets the identity row keep a pointer to its
    // label for later marking.
    auto addRow = [layout](const QString &caption, QWidget *field, QLabel *label = nullptr) {
        FormScrollArea::addRow(layout, label ? label : new QLabel(caption), field);
    };

    m_drugStore = readOnlyField(QStringLiteral("drugStoreField"));
    addRow(QStringLiteral("所属药店/医疗机构手机号:"), m_drugStore);
    m_drugStoreCode = readOnlyField(QStringLiteral("drugStoreCodeField"));
    addRow(QStringLiteral("所属药店/医疗机构编码:"), m_drugStoreCode);
    m_drugStoreCName = readOnlyField(QStringLiteral("drugStoreCNameField"));
    addRow(QStringLiteral("所属药店/医疗机构名称:"), m_drugStoreCName);
    m_personCode = readOnlyField(QStringLiteral("personCodeField"));
    addRow(QStringLiteral("店员编码:"), m_personCode);
    m_terAddress = readOnlyField(QStringLiteral("terAddressField"));
    addRow(QStringLiteral("所在地区:"), m_terAddress);

    m_telnum = inputField(QStringLiteral("telnumField"), TextInputRule::digits(11));
    addRow(QStringLiteral("手机号:"), m_telnum);
    m_personName = inputField(QStringLiteral("personNameField"), TextInputRule::limitedTo(10));
    addRow(QStringLiteral("姓名:"), m_personName);
    m_idCardNoLabel = new QLabel(QStringLiteral("身份证号码"));
    m_idCardNoLabel->setObjectName(QStringLiteral("idCardNoLabel"));
    // The caption as first set is kept in captionText, apart from the label's current text, which
    // marking may change.
    m_idCardNoLabel->setProperty("captionText", m_idCardNoLabel->text());
    // Up to 18 characters of digits and x or y in either case; SaveInfoAction only checks that it
    // is non-empty, and only when the option is required.
    m_personid = inputField(QStringLiteral("personidField"),
                            TextInputRule::allowing(QStringLiteral("0123456789xyXY"), 18));
    addRow(QString(), m_personid, m_idCardNoLabel);

    m_verificationCode = inputField(QStringLiteral("verificationCodeField"), TextInputRule::digits(6));
    m_verificationCode->setPlaceholderText(QStringLiteral("修改资料需验证新手机号"));
    // m_codeLabel and m_codeBtn are the pair the countdown in GetVerificationCode drives.
    m_codeBtn = RegistrationStyle::codeButton(m_codeLabel);
    connect(m_codeBtn, &QPushButton::clicked, this, &PersonCentreViewController::GetVerificationCode);
    addRow(QStringLiteral("验证码:"), RegistrationStyle::codeRow(m_verificationCode, m_codeBtn));

    m_save = RegistrationStyle::submitButton(QStringLiteral("保存"), QStringLiteral("saveButton"));
    connect(m_save, &QPushButton::clicked, this, &PersonCentreViewController::SaveInfoAction);
    layout->addSpacing(8);
    layout->addWidget(m_save);
    FormRows::submitOnEnter(this, m_save);
}

// Clears the loading or saving HUD if the screen is left before its reply arrives.
void PersonCentreViewController::viewWillDisappear(bool animated) {
    ProgressHUD::dismiss();
}

void PersonCentreViewController::PersonCentreBackAction() {
    backButtonPressed();
}

// to_changeshop_new is registered in AccountScenes as a push to ChangeTerminalViewController.
void PersonCentreViewController::ChangeShopAction() {
    performSegue(QStringLiteral("to_changeshop_new"));
}

void PersonCentreViewController::onRequiredOptions(const QJsonValue &reply) {
    qInfo().noquote()
        << QStringLiteral("checkRequiredOptions=%1").arg(LogText::outside(JsonText::compact(reply)));
    // m_required takes whatever markCaption returns for the identity_person option, and
    // SaveInfoAction treats 1 as required.
    m_required = RequiredOptions::markCaption(m_idCardNoLabel, reply, QStringLiteral("identity_person"));
}

void PersonCentreViewController::GetInfoDetail() {
    // The HUD stays up until onRecord dismisses it or onLoadFailed replaces it with an error.
    ProgressHUD::show(QStringLiteral("加载中..."));
    BaseEngine *client = RegistrationSteps::engine();
    if (!client) {
        onLoadFailed();
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/getSellerInfo"), QJsonObject{{QStringLiteral("id"), userId()}},
        BaseEngine::SignVariant::LoginSuccess, this, [this](const QJsonValue &reply) { onRecord(reply); },
        [this](const NetworkError &) { onLoadFailed(); });
}

// Runs only on a reply, so every field stays empty until the record loads.
void PersonCentreViewController::onRecord(const QJsonValue &value) {
    ProgressHUD::dismiss();
    const QJsonValue result = value.toObject().value(QStringLiteral("result"));
    // The result carries the record as JSON text; anything that does not parse to an object leaves
    // m_dataDic empty and the fields blank.
    m_dataDic = Utils::dictionaryWithJsonString(JsonText::text(result)).toObject();
    auto text = [this](const char *key) { return JsonText::text(m_dataDic.value(QLatin1String(key))); };
    m_drugStore->setText(text("shopMobile"));
    m_drugStoreCode->setText(text("shopId"));
    m_drugStoreCName->setText(text("shopName"));
    m_personCode->setText(text("sellerCodeId"));
    // The region names are appended to what the field shows; an id without a row adds nothing.
    QString address = m_terAddress->text();
    address += RegionTable::nameForId(RegionTable::Level::Province, text("provinceId"));
    address += RegionTable::nameForId(RegionTable::Level::City, text("cityId"));
    address += RegionTable::nameForId(RegionTable::Level::District, text("countyId"));
    // The names run together with no separator, province first, then city, then district.
    m_terAddress->setText(address);
    // The editable fields start from the recorded values, which SaveInfoAction compares against to
    // skip an unchanged save.
    m_telnum->setText(text("mobile"));
    m_personName->setText(text("name"));
    m_personid->setText(text("identity"));
}

void PersonCentreViewController::onLoadFailed() {
    ProgressHUD::showError(QStringLiteral("网路异常,请重试!"), 2.5);
    // The failed load leaves the form empty; index 0 runs GetInfoDetail again, and any other
    // answer does nothing.
    auto *alert = new AlertView(QStringLiteral("网络超时,请重试!"), QString(), QStringLiteral("确定"),
                                {QStringLiteral("取消")});
    alert->setTag(104);
    alert->setCallback(
        [this](AlertView *, int index) {
            if (index == 0)
                GetInfoDetail();
        },
        this);
    alert->show();
}

void PersonCentreViewController::GetVerificationCode() {
    const QString phone = m_telnum->text();
    // startCodeCountdown decides whether to go on; when it returns false, nothing is sent.
    if (!RegistrationSteps::startCodeCountdown(phone, m_codeLabel, m_codeBtn))
        return;
    QJsonObject fields{{QStringLiteral("phone"), phone}};
    // The old phone is sent only once a record with a mobile key has loaded; before that the
    // request carries the new phone alone.
    if (m_dataDic.contains(QStringLiteral("mobile")))
        fields.insert(QStringLiteral("oldPhone"), JsonText::text(m_dataDic.value(QStringLiteral("mobile"))));
    auto onError = [](const NetworkError &) {
        Utils::showAlertView(QStringLiteral("网络超时,请重新获取验证码"));
    };
    BaseEngine *client = RegistrationSteps::engine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/psCode"), fields, BaseEngine::SignVariant::LoginSuccess, this,
        [](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            // Success shows nothing here; only a non-success reply brings up the server's msg.
            if (JsonText::text(reply.value(QStringLiteral("result"))) != QLatin1String("success"))
                Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        },
        onError);
}

// The checks run in order and stop at the first failure: phone length, phone format, name,
// identity number if required, the unchanged-record shortcut, and only then the code.
void PersonCentreViewController::SaveInfoAction() {
    const QString phone = m_telnum->text();
    if (phone.size() != 11) {
        Utils::showAlertView(QStringLiteral("请输入手机号!"));
        return;
    }
    // checkPhoneNumInput only runs once the length is exactly 11.
    if (!Utils::checkPhoneNumInput(phone)) {
        Utils::showAlertView(QStringLiteral("手机号不正确!"));
        return;
    }
    if (m_personName->text().isEmpty()) {
        Utils::showAlertView(QStringLiteral("请输入姓名!"));
        return;
    }
    // With m_required at any value other than 1, an empty identity number is accepted.
    if (m_personid->text().isEmpty() && m_required == 1) {
        Utils::showAlertView(QStringLiteral("请输入身份证号码!"));
        return;
    }
    auto recorded = [this](const char *key) { return JsonText::text(m_dataDic.value(QLatin1String(key))); };
    // Nothing changed: for example, the record's mobile 13800000001 with the same name and
    // identity shows a success alert without a request and without a code, and its button goes
    // back.
    if (phone == recorded("mobile") && m_personName->text() == recorded("name") &&
        m_personid->text() == recorded("identity")) {
        auto *alert = new AlertView(QStringLiteral("保存成功"), QString(), QStringLiteral("确定"));
        alert->setTag(102);
        alert->setCallback(
            [this](AlertView *, int index) {
                if (index == 0)
                    backButtonPressed();
            },
            this);
        alert->show();
        return;
    }
    // A code is needed only when something changed, and it must be exactly six characters long.
    if (m_verificationCode->text().size() != 6) {
        Utils::showAlertView(QStringLiteral("请输入六位有效验证码!"));
        return;
    }
    ProgressHUD::show(QStringLiteral("正在保存..."));
    FormRows::setBusy(m_save, true);
    // Used by both the missing-engine path and the network failure, so the save button is released
    // either way.
    auto onError = [this](const NetworkError &) {
        FormRows::setBusy(m_save, false);
        ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 1.5);
    };
    BaseEngine *client = RegistrationSteps::engine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // The whole record is sent, changed or not, keyed by the stored userId.
    const QJsonObject fields{{QStringLiteral("id"), userId()},
                             {QStringLiteral("mobile"), phone},
                             {QStringLiteral("name"), m_personName->text()},
                             {QStringLiteral("identity"), m_personid->text()},
                             {QStringLiteral("checkCode"), m_verificationCode->text()}};
    // Signed as a logged-in request; the reply goes to onSaveReply.
    client->postEncrypted(
        QStringLiteral("/mt/updateSellerInfo"), fields, BaseEngine::SignVariant::LoginSuccess,
        BaseEngine::Effect::Changes, this, [this](const QJsonValue &reply) { onSaveReply(reply); }, onError);
}

void PersonCentreViewController::onSaveReply(const QJsonValue &value) {
    ProgressHUD::dismiss();
    FormRows::setBusy(m_save, false);
    const QJsonObject reply = value.toObject();
    // A failed save keeps the typed values and releases the button, so the user can correct them
    // and save again.
    if (JsonText::text(reply.value(QStringLiteral("result"))) != QLatin1String("success")) {
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        return;
    }
    auto *alert = new AlertView(QStringLiteral("修改成功!"), QString(), QStringLiteral("确定"));
    alert->setTag(101);
    alert->setCallback(
        [this](AlertView *, int index) {
            // The account's details changed, so index 0 ends the session through the navigation
            // controller.
            if (index == 0)
                SessionLogout::logOut(navigationController());
        },
        this);
    alert->show();
}
