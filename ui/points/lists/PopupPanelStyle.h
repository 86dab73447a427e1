#pragma once

#include <QString>

class QPushButton;
class QWidget;

// What the lists' pop-up panels (the search and the date range) share: the red of the title bar and the
// bottom row's buttons, "取消" on red and "确定" on blue, named "cancelButton" and "confirmButton".
namespace PopupPanelStyle {
QString red();
QPushButton *cancelButton(QWidget *parent);
QPushButton *confirmButton(QWidget *parent);
} // namespace PopupPanelStyle
