/*
 * Declares the forgotten-password screen. Its two actions are public and are reached from the code
 * and submit buttons, while the reply handlers stay private.
 */
#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonValue>
#include <QString>

class FilteredLineEdit;
class QLabel;
class QPushButton;

// "找回密码": a user who forgot the login password gets an SMS code for the phone number and sets a new
// password. Needs no session; the login screen opens it.
class ResetPasswordViewController : public ViewController {
    Q_OBJECT
public:
    explicit ResetPasswordViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void GetVerificationCodeAction();
    void CommitResetPwdAction();

    // Hold type and id from the latest successful code reply, or "0" before any such reply; the
    // reset request sends them back unchanged.
    QString resetType() const { return m_resetType; }
    QString resetId() const { return m_resetId; }

    FilteredLineEdit *usernameTextField() const { return m_usernameTextField; }
    FilteredLineEdit *codeTextField() const { return m_codeTextField; }
    FilteredLineEdit *newlyTextField() const { return m_newlyTextField; }
    FilteredLineEdit *newlysTextField() const { return m_newlysTextField; }
    QPushButton *getCodeBtn() const { return m_getCodeBtn; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QPushButton *commitBtn() const { return m_commitBtn; }

private:
    void buildView();
    bool LocationVerification();
    void CustomTime();
    void onCodeReply(const QJsonValue &reply);
    void onCommitReply(const QJsonValue &reply);

    // Seconds the next countdown runs; viewDidLoad and each code request set it to 59.
    int m_timeout = 59;
    QString m_resetType = QStringLiteral("0");
    QString m_resetId = QStringLiteral("0");

    FilteredLineEdit *m_usernameTextField = nullptr;
    FilteredLineEdit *m_codeTextField = nullptr;
    FilteredLineEdit *m_newlyTextField = nullptr;
    FilteredLineEdit *m_newlysTextField = nullptr;
    QPushButton *m_getCodeBtn = nullptr;
    // Filled in by FormRows::codeButton through the pointer it receives, and handed to each
    // countdown together with the button.
    QLabel *m_timeLabel = nullptr;
    QPushButton *m_commitBtn = nullptr;
};
