/*
 * Runs one registration form, of the First or Second form kind, for the registration kind set
 * through setStoreOrMedical. viewDidLoad builds the fields, three pickers and the texts of the
 * kind. The region picker fills the province, city and district fields; the franchisee and
 * enterprise pickers take their lists from m_region, and the franchisee list is fetched for the
 * chosen area. Submitting checks the terms, the kind and every field in turn, then sends
 * registrationBody through RegistrationSteps::registerAccount and, on success, logs the new
 * account in. The Second form adds a master-code field, and the First clears the enterprise
 * whenever a franchisee is picked.
 */
#include "TerminalRegistrationForm.h"

#include "FormScrollArea.h"
#include "PickerView.h"
#include "RegistrationSteps.h"
#include "RegistrationStyle.h"

#include "net/BaseEngine.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// textFieldDidBeginEditing switches on this tag. The province, city and district fields get 4, 5
// and 6 and are matched against RegionChoice's field constants; the franchisee and enterprise
// fields get 7 and 8.
FilteredLineEdit *makeField(const QString &name, const TextInputRule &rule, int tag) {
    auto *field = new FilteredLineEdit;
    field->setObjectName(name);
    field->setRule(rule);
    field->setProperty("tag", tag);
    return field;
}

// A field that takes its text only from its picker.
FilteredLineEdit *pickerField(const QString &name, const QString &placeholder, int tag) {
    FilteredLineEdit *field = makeField(name, TextInputRule::limitedTo(0), tag);
    field->setPlaceholderText(placeholder);
    field->setCursor(Qt::PointingHandCursor);
    return field;
}

using RegistrationStyle::requiredCaption;

} // namespace

TerminalRegistrationForm::TerminalRegistrationForm(RegistrationFormKind form, QWidget *parent)
    : ViewController(parent)
    , m_form(form) {}

TerminalRegistrationForm::~TerminalRegistrationForm() {
    // The pickers live in the window while they show.
    delete m_pickerView;
    delete m_pickerView2;
    delete m_pickerView3;
}

// A code is taken only when RegistrationKinds knows it and it belongs to this form's kind;
// otherwise m_storeOrMedical keeps its earlier value and a warning is logged. The kind's texts are
// applied while the view loads, so the code has to be set before that.
void TerminalRegistrationForm::setStoreOrMedical(qint64 code) {
    const RegistrationKind *served = RegistrationKinds::forCode(int(code));
    if (served && served->form == m_form)
        m_storeOrMedical = code;
    else
        qWarning().noquote() << QStringLiteral("registration form: kind %1 not served here").arg(code);
}

// Applies the same rule on read, so a form whose code was never accepted has no kind: its texts
// are never applied and submitting is refused.
const RegistrationKind *TerminalRegistrationForm::kind() const {
    const RegistrationKind *served = RegistrationKinds::forCode(int(m_storeOrMedical));
    return served && served->form == m_form ? served : nullptr;
}

BaseEngine *TerminalRegistrationForm::engine() const {
    return RegistrationSteps::engine();
}

void TerminalRegistrationForm::viewDidLoad() {
    // The region data is set up before initview, whose pickers take their titles from it. The
    // terms start accepted, which matches the checked box that buildFields creates.
    m_region.initdata();
    m_clauseLock = true;
    initview();
    installStandardBackButton();
}

void TerminalRegistrationForm::initview() {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("TerminalRegistrationForm { background: #f2f2f2; }") +
                  RegistrationStyle::formStyleSheet());
    buildFields();

    // The pickers are parented to the form and handed to the scroll area. One picker serves all
    // three region fields, and m_region keeps track of which field it is editing.
    m_pickerView = new PickerView(this);
    m_pickerView2 = new PickerView(this);
    m_pickerView3 = new PickerView(this);
    m_pickerView->setProperty("tag", 1);
    m_pickerView2->setProperty("tag", 2);
    m_pickerView3->setProperty("tag", 3);
    for (FilteredLineEdit *field : {m_province, m_city, m_district})
        m_pickerView->attachTo(field);
    m_pickerView2->attachTo(m_franchisees);
    m_pickerView3->attachTo(m_enterprise);
    for (PickerView *picker : {m_pickerView.data(), m_pickerView2.data(), m_pickerView3.data()}) {
        m_scrollView->addPicker(picker);
        // Showing a picker counts as its field starting to edit, which loads the picker's rows and
        // preselects the current value.
        connect(picker, &PickerView::shown, this, [this](QLineEdit *field) {
            textFieldDidBeginEditing(static_cast<FilteredLineEdit *>(field));
        });
    }
    connect(m_pickerView, &PickerView::didSelectRow, this, &TerminalRegistrationForm::regionPicked);
    connect(m_pickerView2, &PickerView::didSelectRow, this, &TerminalRegistrationForm::franchiseePicked);
    connect(m_pickerView3, &PickerView::didSelectRow, this, &TerminalRegistrationForm::enterprisePicked);
    // Losing focus on the province field triggers FranchieseesRace, whose reply may replace the
    // franchisee caption.
    m_province->installEventFilter(this);

    // The kind texts come first, then the franchisee caption starts from RegionChoice's initial
    // text; a later FranchieseesRace reply may overwrite it.
    applyKindTexts();
    RegistrationStyle::setRequiredCaption(m_franchiseesLabel, RegionChoice::initialFranchiseeCaption());
}

void TerminalRegistrationForm::buildFields() {
    QVBoxLayout *layout = nullptr;
    m_scrollView = FormScrollArea::install(this, &layout, &m_bgView);
    auto addRow = [layout](QLabel *label, QWidget *field) { FormScrollArea::addRow(layout, label, field); };

    // Only the Second form creates the master-code field and label. Every later use tests m_form
    // or the label pointer first, so the First form never touches them.
    if (m_form == RegistrationFormKind::Second) {
        m_masterCodeLabel = requiredCaption({});
        m_masterCode = makeField(QStringLiteral("masterCodeTextField"), TextInputRule::digits(11), 9);
        addRow(m_masterCodeLabel, m_masterCode);
    }
    // Captions created empty here (the phone, terminal name, licence and master-code captions) are
    // filled from the kind in applyKindTexts; without a kind they stay blank.
    m_telLabel = requiredCaption({});
    // The digits(11) rule goes with the exact 11-character check made at submit.
    m_tel = makeField(QStringLiteral("telTextField"), TextInputRule::digits(11), 0);
    m_tel->setPlaceholderText(QStringLiteral("手机号"));
    addRow(m_telLabel, m_tel);

    // The code field sits in one row with the code button; a click checks the phone and starts the
    // countdown before the SMS is requested.
    m_code = makeField(QStringLiteral("codeTextField"), TextInputRule::digits(6), 1);
    m_code->setPlaceholderText(QStringLiteral("六位验证码"));
    m_codeBtn = RegistrationStyle::codeButton(m_codeLabel);
    connect(m_codeBtn, &QPushButton::clicked, this, &TerminalRegistrationForm::GetVerificationCode);
    addRow(requiredCaption(QStringLiteral("* 验证码:")), RegistrationStyle::codeRow(m_code, m_codeBtn));

    // Both password fields stop at 20 characters, the upper bound passwordFault checks; the lower
    // bound of 8 is checked only at submit.
    m_pwd = makeField(QStringLiteral("pwdTextField"), TextInputRule::limitedTo(20), 2);
    m_pwd->setEchoMode(QLineEdit::Password);
    m_pwd->setPlaceholderText(QStringLiteral("8-20位数字和字母组合"));
    addRow(requiredCaption(QStringLiteral("* 密码:")), m_pwd);
    m_pwds = makeField(QStringLiteral("pwdsTextField"), TextInputRule::limitedTo(20), 3);
    m_pwds->setEchoMode(QLineEdit::Password);
    m_pwds->setPlaceholderText(QStringLiteral("再次输入密码"));
    addRow(requiredCaption(QStringLiteral("* 确认密码:")), m_pwds);

    m_province = pickerField(QStringLiteral("provinceTextField"), QStringLiteral("省"), 4);
    m_city = pickerField(QStringLiteral("cityTextField"), QStringLiteral("市"), 5);
    m_district = pickerField(QStringLiteral("districtTextField"), QStringLiteral("区/县"), 6);
    auto *areaRow = new QWidget;
    auto *areaLayout = new QHBoxLayout(areaRow);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    for (FilteredLineEdit *field : {m_province, m_city, m_district})
        areaLayout->addWidget(field, 1);
    addRow(requiredCaption(QStringLiteral("* 所在地区:")), areaRow);

    m_franchiseesLabel = requiredCaption({});
    m_franchiseesLabel->setObjectName(QStringLiteral("franchiseesLabel"));
    m_franchisees = pickerField(QStringLiteral("franchiseesField"), QStringLiteral("请选择专营商"), 7);
    addRow(m_franchiseesLabel, m_franchisees);
    m_enterprise = pickerField(QStringLiteral("enterpriseField"), QStringLiteral("请选择所属企业"), 8);
    addRow(requiredCaption(QStringLiteral("* 所属企业:")), m_enterprise);

    m_terminalNameLabel = requiredCaption({});
    m_terminalName = makeField(QStringLiteral("terminalNameTextField"), TextInputRule::anyText(), 10);
    addRow(m_terminalNameLabel, m_terminalName);
    m_licenceNumberLabel = requiredCaption({});
    m_licenceNumber = makeField(QStringLiteral("licenceNumberTextField"), TextInputRule::anyText(), 11);
    addRow(m_licenceNumberLabel, m_licenceNumber);
    m_orgnizeCodeLabel = requiredCaption(QStringLiteral("* 组织机构代码证号:"));
    m_orgnizeCode = makeField(QStringLiteral("orgnizeCodeTextField"), TextInputRule::anyText(), 12);
    m_orgnizeCode->setPlaceholderText(QStringLiteral("组织机构代码证号"));
    addRow(m_orgnizeCodeLabel, m_orgnizeCode);
    m_legalPersonNameLabel = requiredCaption(QStringLiteral("* 法人或负责人姓名:"));
    // The object name depends on the form kind, so anything that finds this field by object name
    // has to use the name of its own form.
    m_legalPerson =
        makeField(m_form == RegistrationFormKind::First ? QStringLiteral("lagelPersonNameTextField")
                                                        : QStringLiteral("legalPersonNameTextField"),
                  TextInputRule::anyText(), 13);
    m_legalPerson->setPlaceholderText(QStringLiteral("法人或负责人姓名"));
    addRow(m_legalPersonNameLabel, m_legalPerson);

    // The helper's object name is replaced here. The box starts checked, matching m_clauseLock,
    // which viewDidLoad sets to true before building.
    m_causeBtn = RegistrationStyle::checkboxButton(true);
    m_causeBtn->setObjectName(QStringLiteral("causeBtn"));
    connect(m_causeBtn, &QPushButton::clicked, this, &TerminalRegistrationForm::ClauseLockAction);
    QPushButton *clauseLink = RegistrationStyle::clauseLinkButton();
    connect(clauseLink, &QPushButton::clicked, this, &TerminalRegistrationForm::UserClauseAction);
    layout->addLayout(RegistrationStyle::clauseRow(m_causeBtn, clauseLink));

    m_submit = RegistrationStyle::submitButton(QStringLiteral("注册"), QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, &TerminalRegistrationForm::Drugstore_MedicalRegister);
    layout->addWidget(m_submit);
    FormRows::submitOnEnter(this, m_submit);
}

// Without a kind, the title and the kind-specific captions and placeholders stay as built. The
// First form puts the kind's placeholder on the phone field; the Second keeps the fixed phone
// placeholder and puts the kind's text on the master-code field instead.
void TerminalRegistrationForm::applyKindTexts() {
    const RegistrationKind *served = kind();
    if (!served)
        return;
    setTitle(served->title);
    if (m_form == RegistrationFormKind::First)
        m_tel->setPlaceholderText(served->telPlaceholder);
    else
        m_masterCode->setPlaceholderText(served->masterCodePlaceholder);
    RegistrationStyle::setRequiredCaption(m_telLabel, served->telLabel);
    if (m_masterCodeLabel)
        RegistrationStyle::setRequiredCaption(m_masterCodeLabel, served->masterCodeLabel);
    RegistrationStyle::setRequiredCaption(m_terminalNameLabel, served->terminalName);
    m_terminalName->setPlaceholderText(served->terminalNamePlaceholder);
    RegistrationStyle::setRequiredCaption(m_licenceNumberLabel, served->licenceNumber);
    m_licenceNumber->setPlaceholderText(served->licenceNumberPlaceholder);
}

void TerminalRegistrationForm::viewWillDisappear(bool animated) {
    // Dismisses the shared HUD when the form leaves, so a request still running does not leave it
    // on screen.
    ProgressHUD::dismiss();
}

bool TerminalRegistrationForm::eventFilter(QObject *watched, QEvent *event) {
    // The event still goes on to the base filter, so the field's own focus handling is unchanged.
    if (watched == m_province && event->type() == QEvent::FocusOut)
        FranchieseesRace();
    return ViewController::eventFilter(watched, event);
}

void TerminalRegistrationForm::backButtonPressed() {
    backAction();
}

void TerminalRegistrationForm::backAction() {
    RegistrationSteps::confirmBack(this);
}

void TerminalRegistrationForm::ClauseLockAction() {
    // Toggling only flips the flag and the icon; the flag is checked when the form is submitted.
    m_clauseLock = !m_clauseLock;
    RegistrationStyle::setCheckbox(m_causeBtn, m_clauseLock);
}

void TerminalRegistrationForm::UserClauseAction() {
    performSegue(QStringLiteral("to_clause"));
}

void TerminalRegistrationForm::GetVerificationCode() {
    const QString emptyAlert = m_form == RegistrationFormKind::First ? QStringLiteral("请输入手机号!")
                                                                     : QStringLiteral("请输入注册手机号!");
    if (RegistrationSteps::startCodeCountdown(m_tel->text(), m_codeLabel, m_codeBtn, emptyAlert))
        GetCodeFromServices();
}

void TerminalRegistrationForm::GetCodeFromServices() {
    RegistrationSteps::GetCodeFromServices(this, m_tel->text());
}

// Runs when a picker shows. For a region field, RegionChoice is told which level is being edited,
// the parent's text (none for a province, the province for a city, the city for a district) and
// the current text. It returns the row to preselect, and the shared picker gets the titles for
// that level.
void TerminalRegistrationForm::textFieldDidBeginEditing(FilteredLineEdit *field) {
    const int tag = field->property("tag").toInt();
    switch (tag) {
    case RegionChoice::ProvinceField: {
        const int row = m_region.beginEditing(RegionChoice::ProvinceField, {}, m_province->text());
        m_pickerView->setTitles(m_region.regionTitles());
        m_pickerView->selectRow(row);
        break;
    }
    case RegionChoice::CityField: {
        const int row = m_region.beginEditing(RegionChoice::CityField, m_province->text(), m_city->text());
        m_pickerView->setTitles(m_region.regionTitles());
        m_pickerView->selectRow(row);
        break;
    }
    case RegionChoice::DistrictField: {
        const int row =
            m_region.beginEditing(RegionChoice::DistrictField, m_city->text(), m_district->text());
        m_pickerView->setTitles(m_region.regionTitles());
        m_pickerView->selectRow(row);
        break;
    }
    // The franchisee picker first shows whatever list is held, then refetches for the area once
    // all three region fields are filled; the reply replaces the titles.
    case 7:
        m_pickerView2->setTitles(m_region.franchiseeTitles());
        if (!m_province->text().isEmpty() && !m_city->text().isEmpty() && !m_district->text().isEmpty())
            GetFranchiseesByArea();
        break;
    // The enterprise list is rebuilt by RegionChoice each time before its titles are shown.
    case 8:
        m_region.rebuildEnterprises();
        m_pickerView3->setTitles(m_region.enterpriseTitles());
        break;
    default:
        break;
    }
}

// chooseRegion returns no name for a row it rejects, and then nothing changes. Otherwise texttag
// says which level was edited: a new province clears city and district, and a new city clears the
// district. Every region choice clears the franchisee and enterprise, since both depend on the
// area.
void TerminalRegistrationForm::regionPicked(int row) {
    const std::optional<QString> name = m_region.chooseRegion(row);
    if (!name)
        return;
    FilteredLineEdit *chosen = m_district;
    switch (m_region.texttag()) {
    case RegionChoice::ProvinceField:
        chosen = m_province;
        m_city->setText(QString());
        m_district->setText(QString());
        break;
    case RegionChoice::CityField:
        chosen = m_city;
        m_district->setText(QString());
        break;
    default:
        break;
    }
    chosen->setText(*name);
    ResetFranchiseesEntenterprise();
}

void TerminalRegistrationForm::ResetFranchiseesEntenterprise() {
    m_franchisees->setText(QString());
    m_enterprise->setText(QString());
}

// On the First form, a new franchisee also clears the enterprise text and RegionChoice's chosen
// enterprise; the Second form keeps both.
void TerminalRegistrationForm::franchiseePicked(int row) {
    const std::optional<QJsonObject> entry = m_region.chooseFranchisee(row);
    if (!entry)
        return;
    m_franchisees->setText(JsonText::text(entry->value(QStringLiteral("realname"))));
    if (m_form == RegistrationFormKind::First) {
        m_enterprise->setText(QString());
        m_region.forgetEnterprise();
    }
}

void TerminalRegistrationForm::enterprisePicked(int row) {
    const std::optional<QJsonObject> entry = m_region.chooseEnterprise(row);
    if (entry)
        m_enterprise->setText(JsonText::text(entry->value(QStringLiteral("realname"))));
}

// The address comes from RegionChoice's current choice. The reply handler dismisses the HUD, and a
// failure replaces it with an error. Either way the picker's titles are reset from m_region: from
// the reply on success, from the emptied list on failure.
void TerminalRegistrationForm::GetFranchiseesByArea() {
    ProgressHUD::show(QStringLiteral("获取专营商列表..."));
    const QJsonObject address = m_region.buildAddress();
    auto onError = [this](const NetworkError &) {
        ProgressHUD::showError(QStringLiteral("网络异常,请重新选择"), 1.5);
        // Nothing of an earlier area may stay to be chosen for this one.
        m_region.clearFranchisees();
        m_pickerView2->setTitles(m_region.franchiseeTitles());
    };
    BaseEngine *client = engine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/getFranchiseesByArea"), address, BaseEngine::SignVariant::LoginBefore, this,
        [this](const QJsonValue &reply) {
            ProgressHUD::dismiss();
            m_region.setFranchiseesFromReply(reply);
            m_pickerView2->setTitles(m_region.franchiseeTitles());
        },
        onError);
}

// No HUD is shown here and failures are ignored. The Second form still dismisses the HUD when the
// reply arrives. When raceCaption gives nothing, the franchisee caption keeps its current text.
void TerminalRegistrationForm::FranchieseesRace() {
    BaseEngine *client = engine();
    if (!client)
        return;
    client->postEncrypted(
        QStringLiteral("/mt/isFranchieseesRace"),
        QJsonObject{{QStringLiteral("areaId"), m_region.raceAreaId()}}, BaseEngine::SignVariant::LoginBefore,
        this,
        [this](const QJsonValue &reply) {
            if (m_form == RegistrationFormKind::Second)
                ProgressHUD::dismiss();
            if (const auto text = RegionChoice::raceCaption(reply))
                RegistrationStyle::setRequiredCaption(m_franchiseesLabel, *text);
        },
        [](const NetworkError &) {});
}

// The checks run in screen order and stop at the first failure, whose alert names the field. The
// Second form's master code and the phone must be exactly 11 characters and the code exactly 6,
// and the password must pass passwordFault. The remaining fields only need some text. The
// terminal-name and licence alerts reuse the kind's placeholders inside "请输入%1!".
bool TerminalRegistrationForm::LocationVerification() {
    const RegistrationKind *served = kind();
    auto fail = [](const QString &message) {
        Utils::showAlertView(message);
        return false;
    };
    if (m_form == RegistrationFormKind::Second && m_masterCode->text().size() != 11)
        return fail(served->masterCodeAlert);
    if (m_tel->text().size() != 11)
        return fail(m_form == RegistrationFormKind::First ? QStringLiteral("请输入正确的手机号!")
                                                          : QStringLiteral("请输入注册手机号!"));
    if (m_code->text().size() != 6)
        return fail(QStringLiteral("请输入六位有效验证码!"));
    if (const QString fault = RegistrationSteps::passwordFault(m_pwd->text(), m_pwds->text());
        !fault.isEmpty())
        return fail(fault);
    if (m_province->text().isEmpty() || m_city->text().isEmpty() || m_district->text().isEmpty())
        return fail(QStringLiteral("请选择地区!"));
    if (m_franchisees->text().isEmpty())
        return fail(QStringLiteral("请选择专营商!"));
    if (m_enterprise->text().isEmpty())
        return fail(QStringLiteral("请选择所属企业!"));
    if (m_terminalName->text().isEmpty())
        return fail(QStringLiteral("请输入%1!").arg(served->terminalNamePlaceholder));
    if (m_licenceNumber->text().isEmpty())
        return fail(QStringLiteral("请输入%1!").arg(served->licenceNumberPlaceholder));
    if (m_orgnizeCode->text().isEmpty())
        return fail(QStringLiteral("请输入组织机构代码证号!"));
    if (m_legalPerson->text().isEmpty())
        return fail(QStringLiteral("请输入法人或负责人姓名!"));
    return true;
}

// Starts from the device fields. The region ids are read from RegionChoice's address as text, so a
// missing id becomes an empty string, and a missing franchisee or enterprise is sent as an empty
// id. "submission" is set to "ios" regardless of form or kind.
QJsonObject TerminalRegistrationForm::registrationBody() const {
    QJsonObject body = RegistrationSteps::deviceFields();
    if (m_form == RegistrationFormKind::Second)
        body.insert(QStringLiteral("masterCode"), m_masterCode->text());
    const QJsonObject address = m_region.addressDic();
    const auto franchisee = m_region.currentFranchisee();
    const auto enterprise = m_region.currentEnterprise();
    body.insert(QStringLiteral("entityMobile"), m_tel->text());
    body.insert(QStringLiteral("checkCode"), m_code->text());
    body.insert(QStringLiteral("password"), m_pwd->text());
    for (const char *key : {"provinceId", "cityId", "countyId"})
        body.insert(QLatin1String(key), JsonText::text(address.value(QLatin1String(key))));
    body.insert(QStringLiteral("franchiseesId"),
                franchisee ? JsonText::text(franchisee->value(QStringLiteral("id"))) : QString());
    body.insert(QStringLiteral("enterprise"),
                enterprise ? JsonText::text(enterprise->value(QStringLiteral("id"))) : QString());
    body.insert(QStringLiteral("shopName"), m_terminalName->text());
    body.insert(QStringLiteral("licence"), m_licenceNumber->text());
    body.insert(QStringLiteral("orgCode"), m_orgnizeCode->text());
    body.insert(QStringLiteral("legalEntity"), m_legalPerson->text());
    body.insert(QStringLiteral("submission"), QStringLiteral("ios"));
    return body;
}

// The order is the terms, then the kind, then the field checks. Only after all three pass is the
// body built and sent, and a "success" reply runs Login.
void TerminalRegistrationForm::Drugstore_MedicalRegister() {
    if (!m_clauseLock) {
        Utils::showAlertView(QStringLiteral("请阅读并且同意条款"));
        return;
    }
    const RegistrationKind *served = kind();
    if (!served) {
        // A form without an accepted kind only logs; the user sees no alert and nothing is sent.
        qWarning("registration form: no registration kind, nothing sent");
        return;
    }
    if (!LocationVerification())
        return;
    RegistrationSteps::registerAccount(this, m_submit, served->path, registrationBody(), [this] { Login(); });
}

void TerminalRegistrationForm::Login() {
    // Keeps the phone and password under the same keys that the login request uses.
    m_userDic =
        QJsonObject{{QStringLiteral("userName"), m_tel->text()}, {QStringLiteral("passWord"), m_pwd->text()}};
    RegistrationSteps::Login(this, m_tel->text(), m_pwd->text(), QStringLiteral("注册成功,请完善信息!"));
}
