/*
 * Declares the terminal personal-centre screen built from a TerminalCentreVariant. The accessors
 * expose its loaded record, its upload and required flags and its key widgets. field looks up any
 * form field by object name.
 */
#pragma once

#include "TerminalCentreVariant.h"

#include "net/NetworkError.h"

#include "platform/input/TextInputFilter.h"
#include "platform/screens/ViewController.h"

#include <QJsonObject>
#include <QJsonValue>

class FilteredLineEdit;
class LicencePhotoUpload;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "个人中心" of a terminal account: loads the terminal record, shows every registered detail, and saves the
// corrected contact and licence details and licence photo after an SMS code. The four terminal centres are
// this screen with their variant.
class TerminalCentreViewController : public ViewController {
    Q_OBJECT
public:
    explicit TerminalCentreViewController(const TerminalCentreVariant &variant, QWidget *parent = nullptr);

    const TerminalCentreVariant &variant() const { return m_variant; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Public entry points for loading, requesting an SMS code and saving, plus the photo actions.
    // viewDidLoad must have run first, since they use widgets that initview creates.
    void GetTerInfoDetail();
    void GetVerificationCode();
    void SaveInfoAction();
    void Openimagepicker();
    void PreviewimageAction();

    // Returns a copy of the last loaded record, which is empty until a load returns an object
    // result.
    QJsonObject dataDic() const { return m_dataDic; }
    int isUpload() const { return m_isUpload; }
    int required() const { return m_required; }
    LicencePhotoUpload *photo() const { return m_photo; }

    // Returns null when the form has no field of that name, such as the operating-licence field in
    // variants without operateRow.
    FilteredLineEdit *field(const QString &objectName) const;
    QLabel *franchiseesLabel() const { return m_franchiseesLabel; }
    QLabel *idLabel() const { return m_idLabel; }
    FilteredLineEdit *idField() const { return m_idField; }
    FilteredLineEdit *telNumField() const { return m_telNumField; }
    FilteredLineEdit *codeTextField() const { return m_codeTextField; }
    QPushButton *codeBtn() const { return m_codeBtn; }
    QLabel *codeLabel() const { return m_codeLabel; }
    QPushButton *saveBtn() const { return m_saveBtn; }
    QScrollArea *scrollView() const { return m_scrollView; }

    // The text rule of a field tag (the ID field's tag 10 follows the variant).
    static TextInputRule ruleForTag(int tag, bool idCharactersRestricted);

private:
    void initview();
    FilteredLineEdit *editableField(const QString &objectName, int tag, const QString &caption,
                                    QLabel **label = nullptr);
    FilteredLineEdit *shownField(const QString &objectName, const QString &caption, QLabel **label = nullptr);
    void askRequiredOptions();
    void onLoaded(const QJsonValue &reply);
    void onLoadFailed(const NetworkError &error);
    void fillForm(const QJsonObject &record, const QJsonValue &race);
    void GetCodeFromServices();
    bool nothingChanged() const;
    bool LocationVerification();
    void onSaveReply(const QJsonValue &reply);
    void endEditing();

    TerminalCentreVariant m_variant;
    // Record from the last load whose result was an object. It is the baseline for nothingChanged
    // and the source of oldPhone.
    QJsonObject m_dataDic;
    // 1 once a photo upload has succeeded, otherwise 0. Any value of 1 makes nothingChanged report
    // a change.
    int m_isUpload = 0;
    // 1 when the ID number must be filled, as set by askRequiredOptions. It stays 0 if that
    // request fails.
    int m_required = 0;
    LicencePhotoUpload *m_photo = nullptr;

    // Widget pointers set by initview. They stay null until viewDidLoad runs.
    QScrollArea *m_scrollView = nullptr;
    QWidget *m_bgView = nullptr;
    QVBoxLayout *m_rows = nullptr;
    FilteredLineEdit *m_telNumField = nullptr;
    FilteredLineEdit *m_imageInfo = nullptr;
    FilteredLineEdit *m_idField = nullptr;
    FilteredLineEdit *m_codeTextField = nullptr;
    QLabel *m_franchiseesLabel = nullptr;
    QLabel *m_idLabel = nullptr;
    QPushButton *m_codeBtn = nullptr;
    QLabel *m_codeLabel = nullptr;
    QPushButton *m_saveBtn = nullptr;
};
