/*
 * Declares the shop-assistant registration screen: public actions wired to its buttons, accessors
 * for its state and widgets, and registrationBody, which assembles the request body from the
 * current field texts. Validation and the required-options handler stay private.
 */
#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonObject>

class FilteredLineEdit;
class FormScrollArea;
class QLabel;
class QPushButton;

// The registration of a shop assistant ("店员注册") under the terminal where they work, named by its phone
// number: own phone with SMS code, password, name and, when the back end requires it, the ID number.
class ShopAssistantViewController : public ViewController {
    Q_OBJECT
public:
    explicit ShopAssistantViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void backButtonPressed() override;

    void ShopAssistantRegisterBackAction();
    void ClauseLockAction();
    void UserClauseAction();
    void GetVerificationCode();
    void ShopAssistantRegister();

    // True means the user clause is accepted; it starts true and is reset to true on each
    // viewDidLoad.
    bool clauseLock() const { return m_clauseLock; }
    // 1 when the back end marks "identity_person" required, otherwise 0, including before the
    // reply arrives.
    int required() const { return m_required; }
    // Public and const, so the body can be built without submitting.
    QJsonObject registrationBody() const;

    // All widget accessors return nullptr until buildView runs, since each pointer member starts
    // as nullptr.
    FilteredLineEdit *terminalteltextfield() const { return m_terminalTel; }
    FilteredLineEdit *telTextField() const { return m_tel; }
    FilteredLineEdit *codeTextField() const { return m_code; }
    FilteredLineEdit *pwdTextField() const { return m_pwd; }
    FilteredLineEdit *pwdsTextField() const { return m_pwds; }
    FilteredLineEdit *nameTextField() const { return m_name; }
    FilteredLineEdit *idNoTextField() const { return m_idNo; }
    QLabel *idNoLabel() const { return m_idNoLabel; }
    QLabel *codetimeLabel() const { return m_codetimeLabel; }
    QPushButton *getCodebtn() const { return m_getCodebtn; }
    QPushButton *clauseBtn() const { return m_clauseBtn; }
    QPushButton *submitButton() const { return m_submit; }

private:
    void buildView();
    void onRequiredOptions(const QJsonValue &reply);
    bool LocationVerification();

    bool m_clauseLock = true;
    int m_required = 0;

    FormScrollArea *m_scrollView = nullptr;
    FilteredLineEdit *m_terminalTel = nullptr;
    FilteredLineEdit *m_tel = nullptr;
    FilteredLineEdit *m_code = nullptr;
    FilteredLineEdit *m_pwd = nullptr;
    FilteredLineEdit *m_pwds = nullptr;
    FilteredLineEdit *m_name = nullptr;
    FilteredLineEdit *m_idNo = nullptr;
    QLabel *m_idNoLabel = nullptr;
    QLabel *m_codetimeLabel = nullptr;
    QPushButton *m_getCodebtn = nullptr;
    QPushButton *m_clauseBtn = nullptr;
    QPushButton *m_submit = nullptr;
};
