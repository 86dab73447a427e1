/*
 * Declares the profile-completion screen as a ViewController subclass that keeps every caption,
 * field, row and button of its form as a pointer member and hands each one out through a read-only
 * getter. The public actions (save, open the image picker, preview the image) sit beside private
 * helpers for setup, kind-dependent captions, required options, keyboard dismissal, location
 * checking, the save reply and the move to the home page. Every pointer member starts as nullptr,
 * so any getter called before the class assigns its widget returns null.
 */
#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonValue>

class FilteredLineEdit;
class LicencePhotoUpload;
class QLabel;
class QPushButton;
class QScrollArea;

// "完善资料": a terminal the back end still finds incomplete fills in its details and its licence photo after
// login, then goes on to the home page. Rows and captions follow the terminal kind.
class UserInfoViewController : public ViewController {
    Q_OBJECT
public:
    explicit UserInfoViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void backButtonPressed() override; // asks first

    void SaveInfoAction();
    void Openimagepicker();
    void PreviewimageAction();

    // No setter is declared for these, so only the class's own members can change them.
    int type() const { return m_type; }
    int required() const { return m_required; }
    // Returns m_photo unchanged, which is nullptr until the class assigns it.
    LicencePhotoUpload *photo() const { return m_photo; }

    // Each widget getter returns its stored pointer as is; callers must allow for nullptr before
    // the form is built.
    QScrollArea *scrollView() const { return m_scrollView; }
    QLabel *drugStoreLabel() const { return m_drugStoreLabel; }
    FilteredLineEdit *drugStoreField() const { return m_drugStoreField; }
    FilteredLineEdit *addressField() const { return m_addressField; }
    QLabel *businessLicenseLabel() const { return m_businessLicenseLabel; }
    FilteredLineEdit *businessLicenseField() const { return m_businessLicenseField; }
    QLabel *imageInfoLabel() const { return m_imageInfoLabel; }
    FilteredLineEdit *imageInfo() const { return m_imageInfo; }
    FilteredLineEdit *taxIdField() const { return m_taxIdField; }
    FilteredLineEdit *organizationIdField() const { return m_organizationIdField; }
    QWidget *drugjingyingsRow() const { return m_drugjingyingsRow; }
    FilteredLineEdit *drugjingyingsField() const { return m_drugjingyingsField; }
    QLabel *legalPersonIdentifierCodeLabel() const { return m_legalPersonIdentifierCodeLabel; }
    FilteredLineEdit *dugCorporationField() const { return m_dugCorporationField; }
    FilteredLineEdit *monopolyField() const { return m_monopolyField; }
    QPushButton *saveBtn() const { return m_saveBtn; }

private:
    void initself();
    void initview();
    void applyKindTexts();
    void askRequiredOptions();
    void KeyboardResignFirstResponder();
    bool LocationVerification();
    // The reply arrives as a QJsonValue, so an object, an array or an undefined value all reach it
    // through the same parameter.
    void onSaveReply(const QJsonValue &reply);
    void openHomePage();

    // Both start at 0 and keep that value until the class sets them.
    int m_type = 0;
    int m_required = 0;
    LicencePhotoUpload *m_photo = nullptr;

    // Plain pointers with no ownership stated here; each stays null until assigned.
    QScrollArea *m_scrollView = nullptr;
    QLabel *m_drugStoreLabel = nullptr;
    FilteredLineEdit *m_drugStoreField = nullptr;
    FilteredLineEdit *m_addressField = nullptr;
    QLabel *m_businessLicenseLabel = nullptr;
    FilteredLineEdit *m_businessLicenseField = nullptr;
    QLabel *m_imageInfoLabel = nullptr;
    FilteredLineEdit *m_imageInfo = nullptr;
    FilteredLineEdit *m_taxIdField = nullptr;
    FilteredLineEdit *m_organizationIdField = nullptr;
    QWidget *m_drugjingyingsRow = nullptr;
    FilteredLineEdit *m_drugjingyingsField = nullptr;
    QLabel *m_legalPersonIdentifierCodeLabel = nullptr;
    FilteredLineEdit *m_dugCorporationField = nullptr;
    FilteredLineEdit *m_monopolyField = nullptr;
    QPushButton *m_saveBtn = nullptr;
};
