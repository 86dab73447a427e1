#pragma once

#include "platform/screens/ViewController.h"

#include <QString>

class FilteredLineEdit;
class QPushButton;

// The layout the two password-change forms share: old password, new password, confirmation and the
// submit button, which stays disabled while its request runs.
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

private:
    FilteredLineEdit *m_oldPwd = nullptr;
    FilteredLineEdit *m_newlyPwd = nullptr;
    FilteredLineEdit *m_newlyPwds = nullptr;
    QPushButton *m_submitBtn = nullptr;
};
