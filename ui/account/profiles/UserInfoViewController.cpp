/*
 * Drives the "完善资料" form. viewDidLoad builds the rows, reads the account type from UserDefaults to
 * reword labels and hide the drug licence row, and asks which identity fields are required. Submit
 * validates the fields in a fixed order and posts them with the licence photo path to
 * mt/fillShopInfo. On success, an alert leads to the home page. The back button asks for
 * confirmation before popping, and several rows are read-only and never sent.
 */
#include "UserInfoViewController.h"

#include "ProfileForm.h"
#include "RequiredIdentity.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "ui/account/photo/LicencePhotoUpload.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Tags for the completion alert (101) and the back confirmation (102).
constexpr int CompletedTag = 101;
constexpr int BackTag = 102;

// Types 1 to 3 are the drugstore kinds. Only they show and require the drug operating licence and
// send it as businessLicence.
bool sellsDrugs(int type) {
    return type == 1 || type == 2 || type == 3;
}

// Labels and placeholders that applyKindTexts puts on the name and ID rows. medical also swaps the
// licence number and photo captions.
struct KindTexts {
    QString drugStoreLabel;
    QString drugStorePlaceholder;
    QString idLabel;
    QString idPlaceholder;
    bool medical; // the medical institutions' licence wording
};

// Empty texts keep the single drugstore's wording.
KindTexts kindTexts(int type) {
    // Type 3 keeps the drugstore name caption but changes the ID wording. Type 1 and unlisted
    // types change nothing.
    switch (type) {
    case 2:
        return {QStringLiteral("* 连锁总部标准名称:"), QStringLiteral("连锁总部标准名称"),
                QStringLiteral("连锁总部法人或负责人身份证号:"),
                QStringLiteral("连锁总部法人或负责人身份证号"), false};
    case 3:
        return {{},
                {},
                QStringLiteral("连锁门店负责人身份证号:"),
                QStringLiteral("连锁门店负责人身份证号"),
                false};
    case 4:
        return {QStringLiteral("* 乡镇卫生院标准名称:"), QStringLiteral("乡镇卫生院标准名称"),
                QStringLiteral("乡镇卫生院法人或负责人身份证号:"),
                QStringLiteral("乡镇卫生院法人或负责人身份证号"), true};
    case 5:
        return {QStringLiteral("* 村卫生室标准名称:"), QStringLiteral("村卫生室标准名称"),
                QStringLiteral("村卫生室负责人身份证号:"), QStringLiteral("村卫生室负责人身份证号"), true};
    case 9:
        return {QStringLiteral("* 医疗机构标准名称:"), QStringLiteral("医疗机构标准名称"),
                QStringLiteral("医疗机构负责人身份证号:"), QStringLiteral("医疗机构负责人身份证号"), true};
    default:
        return {{}, {}, {}, {}, false};
    }
}
} // namespace

UserInfoViewController::UserInfoViewController(QWidget *parent)
    : ViewController(parent) {}

// initself must run first, because applyKindTexts and askRequiredOptions reach labels that
// initview creates. m_type is read before applyKindTexts chooses by it.
void UserInfoViewController::viewDidLoad() {
    initself();
    installStandardBackButton();
    m_type = UserDefaults::standard().integerForKey(QStringLiteral("type"));
    applyKindTexts();
    askRequiredOptions();
}

void UserInfoViewController::initself() {
    setTitle(QStringLiteral("完善资料"));
    setObjectName(QStringLiteral("UserInfoViewController"));
    initview();
    // The photo helper is built on the scroll view and image-info field, so it must follow
    // initview.
    m_photo = new LicencePhotoUpload(this, m_scrollView, m_imageInfo);
}

void UserInfoViewController::initview() {
    QWidget *bgView = nullptr;
    QVBoxLayout *rows = nullptr;
    m_scrollView = ProfileForm::scrollView(this, &bgView, &rows);
    // Hidden here and shown in viewWillAppear, so the form appears together with the screen.
    m_scrollView->hide();

    m_drugStoreField = ProfileForm::readOnlyField(QStringLiteral("drugStoreField"));
    m_drugStoreField->setPlaceholderText(QStringLiteral("单体药店标准名称"));
    ProfileForm::row(rows, QStringLiteral("* 单体药店标准名称:"), m_drugStoreField, &m_drugStoreLabel);

    m_addressField = FormRows::field(QStringLiteral("addressField"), 1, QStringLiteral("详细地址"));
    ProfileForm::row(rows, QStringLiteral("* 详细地址:"), m_addressField);

    m_businessLicenseField = ProfileForm::readOnlyField(QStringLiteral("businessLicenseField"));
    m_businessLicenseField->setPlaceholderText(QStringLiteral("营业执照号"));
    ProfileForm::row(rows, QStringLiteral("* 营业执照号:"), m_businessLicenseField, &m_businessLicenseLabel);

    m_imageInfo = ProfileForm::readOnlyField(QStringLiteral("imageInfo"));
    ProfileForm::photoRow(
        rows, QStringLiteral("* 营业执照照片:"), m_imageInfo, &m_imageInfoLabel, this,
        [this] { Openimagepicker(); }, [this] { PreviewimageAction(); });

    m_taxIdField = FormRows::field(QStringLiteral("taxIdField"), 2, QStringLiteral("税务登记证号"));
    ProfileForm::row(rows, QStringLiteral("* 税务登记证号:"), m_taxIdField);
    m_organizationIdField = ProfileForm::readOnlyField(QStringLiteral("organizationIdField"));
    m_organizationIdField->setPlaceholderText(QStringLiteral("组织机构代码"));
    ProfileForm::row(rows, QStringLiteral("组织机构代码:"), m_organizationIdField);
    m_drugjingyingsField =
        FormRows::field(QStringLiteral("drugjingyingsField"), 3, QStringLiteral("药品经营许可证号"));
    // The row is kept so applyKindTexts can hide it for non-drugstore types.
    m_drugjingyingsRow = ProfileForm::row(rows, QStringLiteral("* 药品经营许可证号:"), m_drugjingyingsField);
    m_dugCorporationField = FormRows::field(QStringLiteral("dugCorporationField"), 4,
                                            QStringLiteral("单体药店法人或负责人身份证号"));
    // The ID field is capped at 18 characters with no character restriction, unlike the terminal
    // centre's restricted variants.
    m_dugCorporationField->setRule(TextInputRule::limitedTo(18));
    ProfileForm::row(rows, QStringLiteral("单体药店法人或负责人身份证号:"), m_dugCorporationField,
                     &m_legalPersonIdentifierCodeLabel);
    m_monopolyField =
        FormRows::field(QStringLiteral("monopolyField"), 5, QStringLiteral("专管经理或专营商业务员姓名"));
    ProfileForm::row(rows, QStringLiteral("专管经理/业务员:"), m_monopolyField);

    m_saveBtn = ProfileForm::closingButton(rows, QStringLiteral("提交"), QStringLiteral("saveBtn"));
    connect(m_saveBtn, &QPushButton::clicked, this, &UserInfoViewController::SaveInfoAction);
    FormRows::submitOnEnter(this, m_saveBtn);
}

// Example: type 4 rewords the name label and placeholder to the township health centre, switches
// the licence and photo captions to the medical wording, sets the ID caption, and hides the drug
// row because 4 is outside 1 to 3.
void UserInfoViewController::applyKindTexts() {
    const KindTexts texts = kindTexts(m_type);
    if (!texts.drugStoreLabel.isEmpty()) {
        FormRows::setStarredText(m_drugStoreLabel, texts.drugStoreLabel);
        m_drugStoreField->setPlaceholderText(texts.drugStorePlaceholder);
    }
    if (texts.medical) {
        FormRows::setStarredText(m_businessLicenseLabel, QStringLiteral("* 医疗机构执业许可证号:"));
        m_businessLicenseField->setPlaceholderText(QStringLiteral(" 医疗机构执业许可证号"));
        FormRows::setStarredText(m_imageInfoLabel, QStringLiteral("* 医疗机构执业许可证照片:"));
    }
    if (!texts.idLabel.isEmpty()) {
        // Set as plain text. This is the same label that askRequiredOptions later passes to
        // markCaption.
        m_legalPersonIdentifierCodeLabel->setText(texts.idLabel);
        m_dugCorporationField->setPlaceholderText(texts.idPlaceholder);
    }
    // Only drugstores hold a drug operating licence.
    m_drugjingyingsRow->setVisible(sellsDrugs(m_type));
}

// A failed request is ignored, leaving m_required at 0 so an empty ID number is accepted.
void UserInfoViewController::askRequiredOptions() {
    Utils::CheckRequiredOptions(
        this,
        [this](const QJsonValue &reply) {
            if (const auto required = RequiredIdentity::markCaption(m_legalPersonIdentifierCodeLabel, reply,
                                                                    QStringLiteral("identity_terminal")))
                m_required = *required;
        },
        [](const NetworkError &) {});
}

void UserInfoViewController::viewWillAppear(bool) {
    m_scrollView->show();
}

// Clears focus from the listed fields before the image picker opens.
void UserInfoViewController::KeyboardResignFirstResponder() {
    for (QWidget *field :
         {m_drugStoreField, m_addressField, m_businessLicenseField, m_taxIdField, m_organizationIdField})
        field->clearFocus();
}

void UserInfoViewController::Openimagepicker() {
    KeyboardResignFirstResponder();
    m_photo->Openimagepicker();
}

void UserInfoViewController::PreviewimageAction() {
    m_photo->PreviewimageAction();
}

// Fields are checked in a fixed order, and only the first fault found is alerted. An empty fault
// means the form passes. Example: with both the address and the photo missing, only 请填写详细地址!
// shows.
bool UserInfoViewController::LocationVerification() {
    QString fault;
    if (m_addressField->text().isEmpty())
        fault = QStringLiteral("请填写详细地址!");
    else if (m_photo->serviceImagePath().isEmpty())
        fault = QStringLiteral("请上传营业执照照片!");
    else if (m_taxIdField->text().isEmpty())
        fault = QStringLiteral("请填写税务登记证号!");
    else if (sellsDrugs(m_type) && m_drugjingyingsField->text().isEmpty())
        fault = QStringLiteral("请填写药品经营许可证号!");
    else if (m_dugCorporationField->text().isEmpty())
        fault = m_required == 1 ? QStringLiteral("请输入身份证号码!") : QString();
    else if (m_monopolyField->text().isEmpty())
        fault = QStringLiteral("请填写专管经理或专营商业务员姓名!");
    if (fault.isEmpty())
        return true;
    Utils::showAlertView(fault);
    return false;
}

// Sends the id, address, photo path, tax id, ID number and manager name. The read-only name,
// licence and organisation rows are not sent. The request is signed with LoginBefore, unlike the
// terminal centre's LoginSuccess.
void UserInfoViewController::SaveInfoAction() {
    if (!LocationVerification())
        return;
    QJsonObject fields{{QStringLiteral("id"),
                        QJsonValue::fromVariant(UserDefaults::standard().value(QStringLiteral("userId")))},
                       {QStringLiteral("shopAddress"), m_addressField->text()},
                       {QStringLiteral("licenceImg"), m_photo->serviceImagePath()},
                       {QStringLiteral("taxId"), m_taxIdField->text()},
                       {QStringLiteral("entityIdentity"), m_dugCorporationField->text()},
                       {QStringLiteral("monopolizeManager"), m_monopolyField->text()}};
    if (sellsDrugs(m_type))
        fields.insert(QStringLiteral("businessLicence"), m_drugjingyingsField->text());
    ProgressHUD::show(QStringLiteral("上传中..."));
    FormRows::setBusy(m_saveBtn, true);
    auto onError = [this](const NetworkError &) {
        FormRows::setBusy(m_saveBtn, false);
        ProgressHUD::dismiss();
        ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 1.5);
    };
    BaseEngine *client = AppDelegate::sharedEngine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    client->postEncrypted(
        QStringLiteral("mt/fillShopInfo"), fields, BaseEngine::SignVariant::LoginBefore,
        BaseEngine::Effect::Changes, this, [this](const QJsonValue &reply) { onSaveReply(reply); }, onError);
}

// Restores the button and indicator first. A non-success result shows msg as a 1.5-second error
// and leaves the form editable. On success, the alert's only button leads to openHomePage.
void UserInfoViewController::onSaveReply(const QJsonValue &value) {
    FormRows::setBusy(m_saveBtn, false);
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        ProgressHUD::showError(JsonText::text(reply.value(QStringLiteral("msg"))), 1.5);
        return;
    }
    auto *alert = new AlertView(QStringLiteral("信息补全成功"), QString(), QStringLiteral("进入主页"));
    alert->setTag(CompletedTag);
    alert->setCallback(
        [this](AlertView *, int index) {
            if (index == 0)
                openHomePage();
        },
        this);
    alert->show();
}

// Instantiates homepagesid from the main storyboard and pushes it with isQuick set to "1". If the
// page or the navigation controller is missing, the page is deleted and nothing is pushed.
void UserInfoViewController::openHomePage() {
    ViewController *home = Storyboard::main().instantiate(QStringLiteral("homepagesid"));
    if (!home || !navigationController()) {
        delete home;
        return;
    }
    home->setProperty("isQuick", QStringLiteral("1"));
    navigationController()->pushViewController(home, true);
}

// Button 0 is 取消 and button 1 is 确定. Only 确定 pops, so cancelling leaves the form and its entries
// in place.
void UserInfoViewController::backButtonPressed() {
    auto *alert = new AlertView(QStringLiteral("确定返回吗?"), QString(), QStringLiteral("取消"),
                                {QStringLiteral("确定")});
    alert->setTag(BackTag);
    alert->setCallback(
        [this](AlertView *, int index) {
            if (index == 1 && navigationController())
                navigationController()->popViewController(true);
        },
        this);
    alert->show();
}
