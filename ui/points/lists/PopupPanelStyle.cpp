/*
 * Builds the pop-up panels' shared colour and bottom buttons, all through one helper.
 */
#include "PopupPanelStyle.h"

#include <QPushButton>

namespace {
QPushButton *panelButton(const QString &name, const QString &text, const QString &colour, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    // The object names let a panel find its buttons again, as SearchPopupView does with findChild.
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // Flat look: white 15px text, no border, and the given colour as background.
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 15px; border: none; "
                                         "background: %1; }")
                              .arg(colour));
    return button;
}
} // namespace

namespace PopupPanelStyle {

QString red() {
    return QStringLiteral("rgb(225,64,64)");
}

QPushButton *cancelButton(QWidget *parent) {
    return panelButton(QStringLiteral("cancelButton"), QStringLiteral("取消"), red(), parent);
}

QPushButton *confirmButton(QWidget *parent) {
    return panelButton(QStringLiteral("confirmButton"), QStringLiteral("确定"),
                      QStringLiteral("rgb(59,119,231)"), parent);
}

} // namespace PopupPanelStyle
