#pragma once

#include "ui/shell/common/RegistrationKind.h"

#include "platform/screens/ViewController.h"

class QLabel;
class QPushButton;

// The kind choice of one registration branch: three kinds, each opening its registration form.
class Register2NewViewController : public ViewController {
    Q_OBJECT
public:
    explicit Register2NewViewController(QWidget *parent = nullptr);

    // The branch: 0 drugstores, any other value medical institutions. Set before the view loads.
    qint64 storeOrMedical() const { return m_storeOrMedical; }
    void setStoreOrMedical(qint64 value) { m_storeOrMedical = value; }
    RegistrationBranch branch() const;

    void viewDidLoad() override;
    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override;

    void OneBtnAction();
    void TwoBtnAction();
    void ThreeBtnAction();
    void Register2BackAction();

    QPushButton *kindButton(int button) const; // 1 to 3
    QLabel *imageView(int button) const;

private:
    void openKind(int button);

    qint64 m_storeOrMedical = 0;
    QLabel *m_imageViews[3] = {};
    QPushButton *m_buttons[3] = {};
};
