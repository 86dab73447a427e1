/*
 * Fills the shared table with five disclosure rows for a terminal account and maps taps by index
 * 0–4 to segues or the version check. The indexes follow the order of the addRow calls.
 */
#include "TerminalSetTableViewController.h"

#include "SettingsTable.h"

#include <QLabel>

TerminalSetTableViewController::TerminalSetTableViewController(QWidget *parent)
    : SettingsScreen(parent) {}

void TerminalSetTableViewController::addRows(SettingsTable *table) {
    table->addRow(QStringLiteral("修改密码"), nullptr, true);
    table->addRow(QStringLiteral("门店位置"), nullptr, true);
    table->addRow(QStringLiteral("意见反馈"), nullptr, true);
    table->addRow(QStringLiteral("联系我们"), nullptr, true);
    // The version row is last and takes the label made by SettingsScreen before addRows.
    table->addRow(QStringLiteral("检查更新"), versionLabel(), true);
}

void TerminalSetTableViewController::didSelectRow(int row) {
    switch (row) {
    case 0:
        performSegue(QStringLiteral("to_modifi2"));
        break;
    case 1:
        performSegue(QStringLiteral("to_location"));
        break;
    case 2:
        // Sender "0" opens the feedback page and "1" opens the contact page, through
        // prepareForSegue.
        performSegue(QStringLiteral("to_setweb"), QStringLiteral("0"));
        break;
    case 3:
        performSegue(QStringLiteral("to_setweb"), QStringLiteral("1"));
        break;
    case 4:
        GetVersion();
        break;
    default:
        break;
    }
}
