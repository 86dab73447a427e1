/*
 * Fills the shared settings table for the shop assistant with four switches bound to stored bools,
 * then four disclosure rows. Taps are mapped by row index to segues or the version check. Indexes
 * come from the order of the addRow calls, so the cases 4–7 in didSelectRow depend on the order of
 * lines in addRows.
 */
#include "SettingTableViewController.h"

#include "SettingsTable.h"
#include "ui/shell/common/SwitchControl.h"

#include "platform/overlays/ProgressHUD.h"

#include <QLabel>

SettingTableViewController::SettingTableViewController(QWidget *parent)
    : SettingsScreen(parent) {}

void SettingTableViewController::addRows(SettingsTable *table) {
    // Each switch shows and writes the user default named by its second string; the first string
    // is only its object name.
    m_soundSwitch = makeSwitch(QStringLiteral("soundSwitch"), QStringLiteral("isVoice"));
    m_shakeSwitch = makeSwitch(QStringLiteral("ShakeSwitch"), QStringLiteral("isShock"));
    m_offlineSwitch = makeSwitch(QStringLiteral("offlineSwitch"), QStringLiteral("offline"));
    m_scanPageSwitch = makeSwitch(QStringLiteral("ScanPageSwitch"), QStringLiteral("isQuick"));
    // Rows 0–3 carry switches: tapping such a row does nothing, only the switch itself changes the
    // setting.
    table->addRow(QStringLiteral("扫码声音"), m_soundSwitch);
    table->addRow(QStringLiteral("扫码震动"), m_shakeSwitch);
    table->addRow(QStringLiteral("离线扫码"), m_offlineSwitch);
    table->addRow(QStringLiteral("扫码页设为首页"), m_scanPageSwitch);
    table->addRow(QStringLiteral("修改密码"), nullptr, true);
    table->addRow(QStringLiteral("意见反馈"), nullptr, true);
    table->addRow(QStringLiteral("联系我们"), nullptr, true);
    // versionLabel() is already built here, because SettingsScreen::viewDidLoad creates it before
    // calling addRows.
    table->addRow(QStringLiteral("检查更新"), versionLabel(), true);
}

void SettingTableViewController::didSelectRow(int row) {
    switch (row) {
    case 4:
        performSegue(QStringLiteral("to_modifi"));
        break;
    case 5:
        // prepareForSegue turns the sender text into the web page's type: "0" shows feedback, "1"
        // shows contact.
        performSegue(QStringLiteral("to_setweb"), QStringLiteral("0"));
        break;
    case 6:
        performSegue(QStringLiteral("to_setweb"), QStringLiteral("1"));
        break;
    case 7:
        GetVersion();
        break;
    default:
        break; // the switch rows act through their switches
    }
}

void SettingTableViewController::viewWillDisappear(bool animated) {
    // Clears any progress HUD still showing, such as one from the version check, when the screen
    // goes away.
    ProgressHUD::dismiss();
}
