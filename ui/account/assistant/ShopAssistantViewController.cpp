/*
 * Builds and runs the shop-assistant registration form. viewDidLoad builds the rows, then asks the
 * back end which fields are required; the answer for "identity_person" lands in m_required and may
 * star the ID caption. Tapping the code button starts a countdown and sends an SMS code request
 * for the own phone. Submitting checks the clause flag, then LocationVerification, then posts
 * registrationBody to the staff-insert endpoint and logs in with the entered phone and password
 * once registration succeeds.
 */
#include "ShopAssistantViewController.h"

#include "RequiredOptions.h"

#include "net/BaseEngine.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/account/registration/FormScrollArea.h"
#include "ui/account/registration/RegistrationSteps.h"
#include "ui/account/registration/RegistrationStyle.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/Utils.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets object name, input rule and placeholder in one step for each form field.
FilteredLineEdit *makeField(const QString &name, const TextInputRule &rule, const QString &placeholder) {
    auto *field = new FilteredLineEdit;
    field->setObjectName(name);
    field->setRule(rule);
    field->setPlaceholderText(placeholder);
    return field;
}

using RegistrationStyle::requiredCaption;

} // namespace

ShopAssistantViewController::ShopAssistantViewController(QWidget *parent)
    : ViewController(parent) {}

void ShopAssistantViewController::viewDidLoad() {
    setTitle(QStringLiteral("店员注册"));
    // Reset on each load so the clause starts accepted, matching the checkbox that buildView
    // creates checked.
    m_clauseLock = true;
    installStandardBackButton();
    buildView();
    // Failure is ignored: m_required then stays 0 and the ID number remains optional.
    Utils::CheckRequiredOptions(
        this, [this](const QJsonValue &reply) { onRequiredOptions(reply); }, [](const NetworkError &) {});
}

void ShopAssistantViewController::buildView() {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ShopAssistantViewController { background: #f2f2f2; }") +
                  RegistrationStyle::formStyleSheet());
    QVBoxLayout *layout = nullptr;
    m_scrollView = FormScrollArea::install(this, &layout);
    auto addRow = [layout](QLabel *label, QWidget *field) { FormScrollArea::addRow(layout, label, field); };

    m_terminalTel = makeField(QStringLiteral("terminalteltextfield"), TextInputRule::digits(11),
                              QStringLiteral("药店/医疗机构注册手机号"));
    addRow(requiredCaption(QStringLiteral("* 药店/医疗机构手机号:")), m_terminalTel);
    m_tel =
        makeField(QStringLiteral("telTextField"), TextInputRule::digits(11), QStringLiteral("本人手机号"));
    addRow(requiredCaption(QStringLiteral("* 手机号:")), m_tel);

    m_code =
        makeField(QStringLiteral("codeTextField"), TextInputRule::digits(6), QStringLiteral("六位验证码"));
    // codeButton also supplies m_codetimeLabel, the countdown label named on the next lines and
    // passed to startCodeCountdown.
    m_getCodebtn = RegistrationStyle::codeButton(m_codetimeLabel);
    m_getCodebtn->setObjectName(QStringLiteral("getCodebtn"));
    m_codetimeLabel->setObjectName(QStringLiteral("codetimeLabel"));
    connect(m_getCodebtn, &QPushButton::clicked, this, &ShopAssistantViewController::GetVerificationCode);
    addRow(requiredCaption(QStringLiteral("* 验证码:")), RegistrationStyle::codeRow(m_code, m_getCodebtn));

    m_pwd = makeField(QStringLiteral("pwdTextField"), TextInputRule::limitedTo(20),
                      QStringLiteral("8-20位数字和字母组合"));
    m_pwd->setEchoMode(QLineEdit::Password);
    addRow(requiredCaption(QStringLiteral("* 密码:")), m_pwd);
    m_pwds = makeField(QStringLiteral("pwdsTextField"), TextInputRule::limitedTo(20),
                       QStringLiteral("再次输入密码"));
    m_pwds->setEchoMode(QLineEdit::Password);
    addRow(requiredCaption(QStringLiteral("* 确认密码:")), m_pwds);
    m_name = makeField(QStringLiteral("nameTextField"), TextInputRule::anyText(), QStringLiteral("姓名"));
    addRow(requiredCaption(QStringLiteral("* 姓名:")), m_name);
    // The ID caption starts unstarred; captionText keeps its plain text so markCaption can prefix
    // "* " once the back end says the ID is required.
    m_idNoLabel = new QLabel(QStringLiteral("身份证号码"));
    m_idNoLabel->setObjectName(QStringLiteral("idNoLabel"));
    m_idNoLabel->setProperty("captionText", m_idNoLabel->text());
    m_idNo = makeField(QStringLiteral("idNoTextField"), TextInputRule::limitedTo(18),
                       QStringLiteral("身份证号码"));
    addRow(m_idNoLabel, m_idNo);

    m_clauseBtn = RegistrationStyle::checkboxButton(true);
    connect(m_clauseBtn, &QPushButton::clicked, this, &ShopAssistantViewController::ClauseLockAction);
    QPushButton *clauseLink = RegistrationStyle::clauseLinkButton();
    connect(clauseLink, &QPushButton::clicked, this, &ShopAssistantViewController::UserClauseAction);
    layout->addLayout(RegistrationStyle::clauseRow(m_clauseBtn, clauseLink));

    m_submit = RegistrationStyle::submitButton(QStringLiteral("注册"), QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, &ShopAssistantViewController::ShopAssistantRegister);
    layout->addWidget(m_submit);
    FormRows::submitOnEnter(this, m_submit);
}

void ShopAssistantViewController::onRequiredOptions(const QJsonValue &reply) {
    // A value of 1 makes an empty ID number fail LocationVerification; any other value leaves it
    // optional.
    m_required = RequiredOptions::markCaption(m_idNoLabel, reply, QStringLiteral("identity_person"));
}

void ShopAssistantViewController::viewWillDisappear(bool animated) {
    // Clears any progress overlay left from a pending request so it does not stay over the next
    // screen.
    ProgressHUD::dismiss();
}

void ShopAssistantViewController::backButtonPressed() {
    ShopAssistantRegisterBackAction();
}

void ShopAssistantViewController::ShopAssistantRegisterBackAction() {
    RegistrationSteps::confirmBack(this);
}

void ShopAssistantViewController::ClauseLockAction() {
    // ShopAssistantRegister refuses to submit while this flag is false; the checkbox image follows
    // it.
    m_clauseLock = !m_clauseLock;
    RegistrationStyle::setCheckbox(m_clauseBtn, m_clauseLock);
}

void ShopAssistantViewController::UserClauseAction() {
    performSegue(QStringLiteral("to_clause"));
}

void ShopAssistantViewController::GetVerificationCode() {
    // The request goes out only when startCodeCountdown accepts the phone and starts counting; the
    // phone text is read again for the request.
    if (RegistrationSteps::startCodeCountdown(m_tel->text(), m_codetimeLabel, m_getCodebtn))
        RegistrationSteps::GetCodeFromServices(this, m_tel->text());
}

bool ShopAssistantViewController::LocationVerification() {
    auto fail = [](const QString &message) {
        Utils::showAlertView(message);
        return false;
    };
    // Checks run in order and the first failure alerts and stops, e.g. a 10-digit terminal phone
    // shows only the terminal-phone message even if other fields are also wrong. Lengths count
    // characters, so only the length is checked here.
    if (m_terminalTel->text().size() != 11)
        return fail(QStringLiteral("请输入正确的药店/医疗机构手机号!"));
    if (m_tel->text().size() != 11)
        return fail(QStringLiteral("请输入正确的手机号!"));
    if (m_code->text().size() != 6)
        return fail(QStringLiteral("请输入六位有效验证码!"));
    // An empty fault string means the two passwords passed passwordFault.
    if (const QString fault = RegistrationSteps::passwordFault(m_pwd->text(), m_pwds->text());
        !fault.isEmpty())
        return fail(fault);
    if (m_name->text().isEmpty())
        return fail(QStringLiteral("请输入姓名!"));
    // An empty ID passes whenever m_required is not 1, including when the options request failed.
    if (m_idNo->text().isEmpty() && m_required == 1)
        return fail(QStringLiteral("请输入身份证号码!"));
    return true;
}

QJsonObject ShopAssistantViewController::registrationBody() const {
    // Starts from the shared device fields; shopId carries the terminal's phone number, and
    // identity is sent even when empty.
    QJsonObject body = RegistrationSteps::deviceFields();
    body.insert(QStringLiteral("shopId"), m_terminalTel->text());
    body.insert(QStringLiteral("mobile"), m_tel->text());
    body.insert(QStringLiteral("checkCode"), m_code->text());
    body.insert(QStringLiteral("password"), m_pwd->text());
    body.insert(QStringLiteral("name"), m_name->text());
    body.insert(QStringLiteral("identity"), m_idNo->text());
    return body;
}

void ShopAssistantViewController::ShopAssistantRegister() {
    if (!m_clauseLock) {
        Utils::showAlertView(QStringLiteral("请阅读并且同意条款"));
        return;
    }
    if (!LocationVerification())
        return;
    // The lambda reads phone and password when registration succeeds, not at submit time, so edits
    // made while the request runs are the ones used to log in.
    auto logIn = [this] {
        RegistrationSteps::Login(this, m_tel->text(), m_pwd->text(), QStringLiteral("注册成功!"));
    };
    RegistrationSteps::registerAccount(this, m_submit, QStringLiteral("/mt/singleStoreStaffInsert"),
                                       registrationBody(), logIn);
}
