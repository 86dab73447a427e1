#pragma once

#include "PasswordChangeViewController.h"

// A logged-in user changes the login password by typing the old one; afterwards the user logs in anew.
class ModifiPwdViewController : public PasswordChangeViewController {
    Q_OBJECT
public:
    explicit ModifiPwdViewController(QWidget *parent = nullptr);

    void viewWillAppear(bool animated) override;
    void ModifiPassWordAction() override;

protected:
    Texts texts() const override;
    void configureFields() override;
    void changeAccepted() override;
    void changeConfirmed() override;

private:
    bool LocationVerification();
};
