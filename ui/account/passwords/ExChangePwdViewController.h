#pragma once

#include "PasswordChangeViewController.h"

#include <QJsonValue>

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

private:
    bool LocationVerification();
    void ModifiConvertPassWord();
    void onReply(const QJsonValue &reply);
};
