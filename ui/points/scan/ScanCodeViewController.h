#pragma once

#include "platform/input/TextInputFilter.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/ViewController.h"
#include "store/CodeRecord.h"

#include <QJsonObject>
#include <QPointer>

#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>

class CameraPreview;
class CameraSource;
class KeyboardWedge;
class QLabel;
class QPushButton;
class QTimer;
class ScanFeedback;

// The barcode scan screen: the camera picture with a scan frame, a moving scan line and a torch button.
// A 20-digit Code 128 seen inside the frame (or typed into the manual-entry dialog) is stored as a scan
// record of the logged-in user and posted to the back end at once; the back end's acceptance marks the record
// sent. After each camera scan, scanning stays disarmed until the next tick of a repeating 2-second timer.
// A keyboard-wedge scanner is the camera's counterpart: while the screen is on top and no field is edited,
// a code it types takes the camera's road.
class ScanCodeViewController : public ViewController {
    Q_OBJECT
public:
    static constexpr int ScanTimerMs = 2000;      // re-arming, through Clock::scaled
    static constexpr int LineTimerMs = 10;        // scan-line animation step
    static constexpr int AlertHideDelayMs = 1500; // through Clock::scaled
    static constexpr int DialogReshowMs = 1000;   // through Clock::scaled
    static constexpr int BottomBarHeight = 80;

    // The camera may be given (tests pass one whose sink they feed); otherwise the screen makes its own.
    // The screen owns it either way.
    explicit ScanCodeViewController(CameraSource *camera = nullptr, QWidget *parent = nullptr);
    ~ScanCodeViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonPressed() override;

    // The camera scan road: one delivery of the first detected code (empty: no code in the picture).
    void captureOutput(const QString &code);
    // Exactly 20 characters, each one of the digits 0 to 9.
    static bool isSureNumberCharacters(const QString &text);
    // Fills the record object for a code from the session and today's date.
    void InsertSqlite(const QString &code);
    // The fields of "/mt/s" for the record object.
    QJsonObject UploadData() const;

    void AlertSoundShake();
    void playSound();
    void PlayShake();
    void AlertLabelDissmiss();
    void isScanCode(); // the re-arming tick
    void animation1(); // the scan-line tick

    // Manual entry.
    void InputCodeAction();
    void inputCodeAlertViewShow();
    void alertViewClicked(int buttonIndex);
    void alertViewWillDismiss(int buttonIndex);
    // Digits only, and only changes that start before the 20th character.
    static TextInputRule manualCodeRule();

    void FlashlightAction();
    void IntegralRuleAction();
    void CodeRecordAction();
    void SettingAction();
    void ScanCodeBackAction();

    // The region of interest: the left inset (in points) of the 280-point-wide region, by the pixel size of
    // the screen's mode, and the region in the capture output's normalised terms for a view size.
    static int regionInset(const QSize &screenModePixels);
    static QRectF regionOfInterest(const QSizeF &viewSize, int inset);

    bool isScan() const { return m_isScan; }
    bool flashlightOff() const { return m_flashlight; }
    int num() const { return m_num; }
    bool upOrdown() const { return m_upOrdown; }
    const CodeRecord &codeRecord() const { return m_codeRecord; }
    CameraSource *cameraSource() const { return m_camera; }
    CameraPreview *cameraView() const { return m_cameraView; }
    QLabel *bgImageView() const { return m_bgImageView; }
    QLabel *lineImageView() const { return m_lineImageView; }
    QLabel *integralLabel() const { return m_integralLabel; }
    QLabel *alertLabel() const { return m_alertLabel; }
    QPushButton *flashlightButton() const { return m_flashliaghtbtn; }
    QPushButton *inputButton() const { return m_inputButton; }
    QPushButton *lightButton() const { return m_lightButton; }
    QPushButton *recordButton() const { return m_recordButton; }
    QWidget *bottomView() const { return m_bottomView; }
    AlertView *inputCodeAlertView() const { return m_inputCodeAlertView; }
    QTimer *scanTimer() const { return m_scanTimer; }
    QTimer *lineTimer() const { return m_timer; }
    bool isAlertHidingPending() const;
    ScanFeedback *feedback() const { return m_feedback; }
    KeyboardWedge *keyboardWedge() const { return m_wedge; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initdata();
    void loadBalance();
    void initView();
    void buildBottomButtons();
    void makeInputCodeAlertView();
    void setupCamera();
    void checkDeviceAuthorizationStatus();
    void layoutViews();
    void updateRegionOfInterest();
    void showAlertMessage(const QString &text);
    void scheduleAlertHiding();
    bool storeConditionHolds() const;
    // Fills and stores the record: 0 stored, > 0 a duplicate, -1 a database failure.
    void storeCode(const QString &code, std::function<void(int)> stored);
    void sendScan();
    void storeTypedCode(const QString &code);
    QRect scanFrameRect() const;
    QSize screenModePixels() const;

    bool m_isScan = true;
    bool m_flashlight = true; // true while the torch is off
    int m_num = 0;
    bool m_upOrdown = false; // false moving down
    CodeRecord m_codeRecord;

    CameraSource *m_camera = nullptr;
    CameraPreview *m_cameraView = nullptr;
    QLabel *m_bgImageView = nullptr;
    QLabel *m_lineImageView = nullptr;
    QLabel *m_integralLabel = nullptr;
    QLabel *m_alertLabel = nullptr;
    QPushButton *m_flashliaghtbtn = nullptr;
    QWidget *m_bottomView = nullptr;
    QPushButton *m_inputButton = nullptr;
    QPushButton *m_lightButton = nullptr;
    QPushButton *m_recordButton = nullptr;
    QList<QWidget *> m_bottomDecorations; // icons and captions, laid out per column
    QPointer<AlertView> m_inputCodeAlertView;
    QTimer *m_scanTimer = nullptr;
    QTimer *m_timer = nullptr;
    QTimer *m_alertHideTimer = nullptr;
    ScanFeedback *m_feedback = nullptr;
    KeyboardWedge *m_wedge = nullptr;
    int m_regionInset = 20;
};
