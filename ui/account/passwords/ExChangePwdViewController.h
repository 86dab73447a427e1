#pragma once

#include "PasswordChangeViewController.h"

// A logged-in user changes the exchange password, a number of at most six digits.
class ExChangePwdViewController : public PasswordChangeViewController {
    Q_OBJECT
public:
    explicit ExChangePwdViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void ModifiPassWordAction() override;

protected:
    Texts texts() const override;
    void configureFields() override;
    void changeConfirmed() override;

private:
    bool LocationVerification();
    void ModifiConvertPassWord();
};
