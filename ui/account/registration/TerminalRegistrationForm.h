#pragma once

#include "PickerView.h"

#include "ui/account/region/RegionChoice.h"
#include "ui/shell/common/RegistrationKind.h"

#include "platform/screens/ViewController.h"

#include <QJsonObject>
#include <QPointer>

class BaseEngine;
class FilteredLineEdit;
class FormScrollArea;
class QLabel;
class QPushButton;

// The terminal registration form: phone number with SMS code, password, area, franchisee and enterprise,
// the terminal's name, licence number, organisation code and legal person; the second form also the phone
// number of the superior terminal. It checks the input in a fixed order, registers, logs the new account
// in at once and hands the login reply to the login screen ("autoLogin"). What it shows and sends follows
// the registration kind code (storeOrMedical); a form without a kind it serves refuses to register.
class TerminalRegistrationForm : public ViewController {
    Q_OBJECT
public:
    TerminalRegistrationForm(RegistrationFormKind form, QWidget *parent = nullptr);
    ~TerminalRegistrationForm() override;

    RegistrationFormKind formKind() const { return m_form; }
    // The registration kind code, set before the view loads; a code this form does not serve is ignored.
    qint64 storeOrMedical() const { return m_storeOrMedical; }
    void setStoreOrMedical(qint64 code);
    const RegistrationKind *kind() const;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void backButtonPressed() override;

    // Actions.
    void backAction();
    void ClauseLockAction();
    void UserClauseAction();
    void GetVerificationCode();
    void Drugstore_MedicalRegister();

    bool clauseLock() const { return m_clauseLock; }
    const RegionChoice &regionChoice() const { return m_region; }
    QJsonObject registrationBody() const;

    // Views, for tests and review.
    FilteredLineEdit *telTextField() const { return m_tel; }
    FilteredLineEdit *codeTextField() const { return m_code; }
    FilteredLineEdit *pwdTextField() const { return m_pwd; }
    FilteredLineEdit *pwdsTextField() const { return m_pwds; }
    FilteredLineEdit *provinceTextField() const { return m_province; }
    FilteredLineEdit *cityTextField() const { return m_city; }
    FilteredLineEdit *districtTextField() const { return m_district; }
    FilteredLineEdit *franchiseesField() const { return m_franchisees; }
    FilteredLineEdit *enterpriseField() const { return m_enterprise; }
    FilteredLineEdit *masterCodeTextField() const { return m_masterCode; } // second form only
    FilteredLineEdit *terminalNameTextField() const { return m_terminalName; }
    FilteredLineEdit *licenceNumberTextField() const { return m_licenceNumber; }
    FilteredLineEdit *orgnizeCodeTextField() const { return m_orgnizeCode; }
    FilteredLineEdit *legalPersonNameTextField() const { return m_legalPerson; }
    QLabel *telLabel() const { return m_telLabel; }
    QLabel *masterCodeLabel() const { return m_masterCodeLabel; }
    QLabel *franchiseesLabel() const { return m_franchiseesLabel; }
    QLabel *terminalNameLabel() const { return m_terminalNameLabel; }
    QLabel *licenceNumberLabel() const { return m_licenceNumberLabel; }
    QLabel *codeLabel() const { return m_codeLabel; }
    QPushButton *codeBtn() const { return m_codeBtn; }
    QPushButton *causeBtn() const { return m_causeBtn; }
    QPushButton *submitButton() const { return m_submit; }
    PickerView *pickerView() const { return m_pickerView; }
    PickerView *pickerView2() const { return m_pickerView2; }
    PickerView *pickerView3() const { return m_pickerView3; }
    FormScrollArea *scrollView() const { return m_scrollView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initview();
    void buildFields();
    void applyKindTexts();
    bool LocationVerification();
    void Login();
    void GetCodeFromServices();
    void GetFranchiseesByArea();
    void FranchieseesRace();
    void textFieldDidBeginEditing(FilteredLineEdit *field);
    void regionPicked(int row);
    void franchiseePicked(int row);
    void enterprisePicked(int row);
    void ResetFranchiseesEntenterprise();
    BaseEngine *engine() const;

    RegistrationFormKind m_form;
    qint64 m_storeOrMedical = 0;
    bool m_clauseLock = true;
    RegionChoice m_region;
    QJsonObject m_userDic;

    FormScrollArea *m_scrollView = nullptr;
    QWidget *m_bgView = nullptr;
    FilteredLineEdit *m_tel = nullptr;
    FilteredLineEdit *m_code = nullptr;
    FilteredLineEdit *m_pwd = nullptr;
    FilteredLineEdit *m_pwds = nullptr;
    FilteredLineEdit *m_province = nullptr;
    FilteredLineEdit *m_city = nullptr;
    FilteredLineEdit *m_district = nullptr;
    FilteredLineEdit *m_franchisees = nullptr;
    FilteredLineEdit *m_enterprise = nullptr;
    FilteredLineEdit *m_masterCode = nullptr;
    FilteredLineEdit *m_terminalName = nullptr;
    FilteredLineEdit *m_licenceNumber = nullptr;
    FilteredLineEdit *m_orgnizeCode = nullptr;
    FilteredLineEdit *m_legalPerson = nullptr;
    QLabel *m_telLabel = nullptr;
    QLabel *m_masterCodeLabel = nullptr;
    QLabel *m_franchiseesLabel = nullptr;
    QLabel *m_terminalNameLabel = nullptr;
    QLabel *m_licenceNumberLabel = nullptr;
    QLabel *m_orgnizeCodeLabel = nullptr;
    QLabel *m_legalPersonNameLabel = nullptr;
    QLabel *m_codeLabel = nullptr;
    QPushButton *m_codeBtn = nullptr;
    QPushButton *m_causeBtn = nullptr;
    QPushButton *m_submit = nullptr;
    QPointer<PickerView> m_pickerView;
    QPointer<PickerView> m_pickerView2;
    QPointer<PickerView> m_pickerView3;
};
