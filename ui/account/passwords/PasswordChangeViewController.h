#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class FilteredLineEdit;
class QPushButton;

// What the two password-change forms share: old password, new password, confirmation and the submit
// button, which stays disabled while its request runs, and the request with its answer.
class PasswordChangeViewController : public ViewController {
    Q_OBJECT
public:
    explicit PasswordChangeViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;

    virtual void ModifiPassWordAction() = 0;

    FilteredLineEdit *oldPwd() const { return m_oldPwd; }
    FilteredLineEdit *newlyPwd() const { return m_newlyPwd; }
    FilteredLineEdit *newlyPwds() const { return m_newlyPwds; }
    QPushButton *submitBtn() const { return m_submitBtn; }

protected:
    struct Texts {
        QString title;
        QString oldCaption;
        QString newCaption;
        QString confirmCaption;
    };
    virtual Texts texts() const = 0;
    virtual void configureFields() = 0;

    // Shows the fault, if there is one, in the standard alert; true when there is none.
    static bool noFault(const QString &fault);

    // Sends the change with "正在修改..." showing and the submit button off until the answer. A failed
    // request makes the button usable again and calls failed to tell the user; a refusal shows the back
    // end's "msg"; a "success" calls changeAccepted and then shows "修改成功!", whose button calls
    // changeConfirmed.
    void sendChange(const QString &path, const QJsonObject &fields, std::function<void()> failed);
    virtual void changeAccepted() {}
    virtual void changeConfirmed() = 0;

private:
    void onChangeReply(const QJsonValue &reply);

    FilteredLineEdit *m_oldPwd = nullptr;
    FilteredLineEdit *m_newlyPwd = nullptr;
    FilteredLineEdit *m_newlyPwds = nullptr;
    QPushButton *m_submitBtn = nullptr;
};
