#pragma once

#include "SettingsScreen.h"

// The settings of a shop assistant: scan sound, vibration, offline scanning, the scan screen as start page
// and the animation switch; the password form, feedback, contact, version check and logout.
class SettingTableViewController : public SettingsScreen {
    Q_OBJECT
public:
    explicit SettingTableViewController(QWidget *parent = nullptr);

    void viewWillDisappear(bool animated) override;

    SwitchControl *soundSwitch() const { return m_soundSwitch; }
    SwitchControl *ShakeSwitch() const { return m_shakeSwitch; }
    SwitchControl *offlineSwitch() const { return m_offlineSwitch; }
    SwitchControl *ScanPageSwitch() const { return m_scanPageSwitch; }

protected:
    void addRows(SettingsTable *table) override;
    void didSelectRow(int row) override;
    int contentHeight() const override { return 530; }
    QString versionFormField() const override { return QStringLiteral("param"); }
    int versionAlertTag() const override { return 103; }
    int logoutAlertTag() const override { return 100; }

private:
    SwitchControl *m_soundSwitch = nullptr;
    SwitchControl *m_shakeSwitch = nullptr;
    SwitchControl *m_offlineSwitch = nullptr;
    SwitchControl *m_scanPageSwitch = nullptr;
};
