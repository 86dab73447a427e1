#pragma once

#include "SettingsScreen.h"

// The settings of a terminal account: the animation switch; the password form, the store location, feedback,
// contact, version check and logout.
class TerminalSetTableViewController : public SettingsScreen {
    Q_OBJECT
public:
    explicit TerminalSetTableViewController(QWidget *parent = nullptr);

protected:
    void addRows(SettingsTable *table) override;
    void didSelectRow(int row) override;
    int contentHeight() const override { return 410; }
    QString versionFormField() const override { return QStringLiteral("parm"); }
    int versionAlertTag() const override { return 102; }
    int logoutAlertTag() const override { return 101; }
};
