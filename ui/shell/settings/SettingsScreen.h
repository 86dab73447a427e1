#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonValue>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class SettingsTable;
class SwitchControl;

// What the two settings screens share: the table with its version label and footer (the animation switch
// and the logout control), the version check, the feedback and contact pages, logout.
class SettingsScreen : public ViewController {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override;

    void GetVersion();
    void LoginOutAction();
    void AnimationAction();

    SettingsTable *tableView() const { return m_table; }
    QLabel *versionLabel() const { return m_versionLabel; }
    QWidget *footView() const { return m_footView; }
    SwitchControl *AnimationSwitch() const { return m_animationSwitch; }
    QPushButton *loginOutButton() const { return m_loginOutButton; }
    QString updateUrl() const { return m_updateUrl; }

protected:
    // The rows of the screen, in order (versionLabel() is made before, for the version row).
    virtual void addRows(SettingsTable *table) = 0;
    virtual void didSelectRow(int row) = 0;
    virtual int contentHeight() const = 0;
    virtual QString versionFormField() const = 0; // the envelope field of the version check
    virtual int versionAlertTag() const = 0;
    virtual int logoutAlertTag() const = 0;

    // A switch showing the bool under key (inverted: on while the key is false) that stores its state there.
    SwitchControl *makeSwitch(const QString &objectName, const QString &key, bool inverted = false);

private:
    void onVersionReply(const QJsonValue &reply);
    QWidget *makeFootView();

    SettingsTable *m_table = nullptr;
    QLabel *m_versionLabel = nullptr;
    QWidget *m_footView = nullptr;
    SwitchControl *m_animationSwitch = nullptr;
    QPushButton *m_loginOutButton = nullptr;
    QString m_updateUrl;
};
