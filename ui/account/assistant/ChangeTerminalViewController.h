#pragma once

#include "platform/screens/ViewController.h"

class FilteredLineEdit;
class QPushButton;

// A shop assistant moves to another store, named by its phone number, and logs in again.
class ChangeTerminalViewController : public ViewController {
    Q_OBJECT
public:
    explicit ChangeTerminalViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void SubmitAction();
    void ChangeShop(const QString &phone);

    FilteredLineEdit *telTextField() const { return m_tel; }
    QPushButton *submitButton() const { return m_submit; }

private:
    void onReply(const QJsonValue &reply);

    FilteredLineEdit *m_tel = nullptr;
    QPushButton *m_submit = nullptr;
};
