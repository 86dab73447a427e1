#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QVariant>

class BaseEngine;
class FilteredLineEdit;
class LocationTracker;
class LoginXmppSignIn;
class QLabel;
class QPushButton;
struct NetworkError;

// The first screen and the root of the navigation stack for the whole run: logs a user in with phone number
// and password, writes the session keys, signs the user in to the push server and opens the home page or the
// terminal-details screen. It also completes a login handed over by registration ("autoLogin"), offers a
// newer app version once the app has been used, and keeps the process-wide current location up to date.
class LoginViewController : public ViewController {
    Q_OBJECT
public:
    explicit LoginViewController(QWidget *parent = nullptr);
    ~LoginViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Button actions.
    void LoginAction();
    void RegisterAction();
    void ResetPwdAction();

    // Notification handlers: "autoLogin" (object: "autoname", "autopwd", "autodata") and "getlocation".
    void AutoLogin(const QVariant &object);
    void GetLocation();

    void GetVersion();

    // Writes the session keys from the top-level keys of a login reply, then the saved login.
    void SaveUserInfo(const QJsonObject &reply);
    // The session-key part of SaveUserInfo, for any holder of a login reply.
    static void SaveSessionKeys(const QJsonObject &reply);

    FilteredLineEdit *usernameText() const { return m_usernameText; }
    FilteredLineEdit *passwordText() const { return m_passwordText; }
    QLabel *versionLable() const { return m_versionLable; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *registerButton() const { return m_registerButton; }
    QPushButton *resetPasswordButton() const { return m_resetButton; }
    LocationTracker *locationTracker() const { return m_locationTracker; }
    LoginXmppSignIn *xmppSignIn() const { return m_xmppSignIn; }
    QString updateUrl() const { return m_updateUrl; }

    // The keys SaveUserInfo writes from a reply, in the order written ("username" comes from "user_name").
    static QStringList sessionKeys();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildView();
    void initdata();
    bool LocationVerification();
    void endEditing();
    void completeLogin(const QJsonObject &reply);
    void routeAfterLogin(const QJsonObject &reply);
    void fillSavedCredentials();
    void onLoginReply(const QJsonValue &reply);
    void onVersionReply(const QJsonValue &reply);
    BaseEngine *engine() const;

    FilteredLineEdit *m_usernameText = nullptr;
    FilteredLineEdit *m_passwordText = nullptr;
    QLabel *m_versionLable = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_registerButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    LocationTracker *m_locationTracker = nullptr;
    LoginXmppSignIn *m_xmppSignIn = nullptr;
    QString m_updateUrl;
    bool m_observingGetLocation = false;
    bool m_loginRunning = false;
};
