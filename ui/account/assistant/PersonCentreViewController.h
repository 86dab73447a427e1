/*
 * Declares the assistant's personal-centre screen as a ViewController with public actions for
 * going back, changing shop, loading details, requesting an SMS code and saving, plus read-only
 * accessors for its state and widgets. The state is a JSON object, m_dataDic, and an integer,
 * m_required, both handed out by const accessors, while the form widgets are private pointers
 * returned as they stand. Private handlers take the JSON replies and the load failure, and
 * buildView creates the widgets.
 */
#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonObject>

class FilteredLineEdit;
class FormScrollArea;
class QLabel;
class QLineEdit;
class QPushButton;

// A shop assistant's personal centre: the store it belongs to (read only) and the assistant's own phone,
// name and ID number, whose change is confirmed by an SMS code. "我要换店" opens the change of store.
class PersonCentreViewController : public ViewController {
    Q_OBJECT
public:
    explicit PersonCentreViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void PersonCentreBackAction();
    void ChangeShopAction();
    void GetInfoDetail();
    void GetVerificationCode();
    void SaveInfoAction();

    // Returned by const reference, so it stays valid only while the controller lives and reflects
    // any later reassignment of m_dataDic.
    const QJsonObject &dataDic() const { return m_dataDic; }
    int required() const { return m_required; }

    // Each widget accessor returns nullptr until its pointer is set, since every pointer member
    // starts as nullptr.
    QLineEdit *drugStoreField() const { return m_drugStore; }
    QLineEdit *drugStoreCodeField() const { return m_drugStoreCode; }
    QLineEdit *drugStoreCNameField() const { return m_drugStoreCName; }
    QLineEdit *personCodeField() const { return m_personCode; }
    QLineEdit *terAddressField() const { return m_terAddress; }
    FilteredLineEdit *telnumField() const { return m_telnum; }
    FilteredLineEdit *personNameField() const { return m_personName; }
    FilteredLineEdit *personidField() const { return m_personid; }
    FilteredLineEdit *verificationCodeField() const { return m_verificationCode; }
    QLabel *idCardNoLabel() const { return m_idCardNoLabel; }
    QLabel *codeLabel() const { return m_codeLabel; }
    QPushButton *codeBtn() const { return m_codeBtn; }
    QPushButton *saveButton() const { return m_save; }

private:
    void buildView();
    void onRequiredOptions(const QJsonValue &reply);
    void onRecord(const QJsonValue &reply);
    void onLoadFailed();
    void onSaveReply(const QJsonValue &reply);

    QJsonObject m_dataDic;
    int m_required = 0;

    FormScrollArea *m_scrollView = nullptr;
    QLineEdit *m_drugStore = nullptr;
    QLineEdit *m_drugStoreCode = nullptr;
    QLineEdit *m_drugStoreCName = nullptr;
    QLineEdit *m_personCode = nullptr;
    QLineEdit *m_terAddress = nullptr;
    FilteredLineEdit *m_telnum = nullptr;
    FilteredLineEdit *m_personName = nullptr;
    FilteredLineEdit *m_personid = nullptr;
    FilteredLineEdit *m_verificationCode = nullptr;
    QLabel *m_idCardNoLabel = nullptr;
    QLabel *m_codeLabel = nullptr;
    QPushButton *m_codeBtn = nullptr;
    QPushButton *m_save = nullptr;
};
