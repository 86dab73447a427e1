/*
 * Keeps one process-wide flag, set by apply and cleared by reset. Each style getter picks its
 * styled or its plain value from that flag at the moment it is called, so nothing is cached and a
 * caller sees a change only on its next read.
 */
#include "platform/screens/NavigationBarStyle.h"

namespace {
// A function-local static, created on first use and shared by every getter.
bool &applied() {
    static bool flag = false;
    return flag;
}
} // namespace

void NavigationBarStyle::apply() {
    applied() = true;
}

bool NavigationBarStyle::isApplied() {
    return applied();
}

void NavigationBarStyle::reset() {
    applied() = false;
}

QColor NavigationBarStyle::barTintColor() {
    return applied() ? QColor(225, 64, 64) : QColor(247, 247, 247);
}

QColor NavigationBarStyle::titleColor() {
    return applied() ? QColor(Qt::white) : QColor(Qt::black);
}

QFont NavigationBarStyle::titleFont() {
    QFont font;
    font.setPixelSize(applied() ? 18 : 17);
    font.setBold(true);
    return font;
}

QColor NavigationBarStyle::tintColor() {
    return applied() ? QColor(Qt::white) : QColor(0, 122, 255);
}

bool NavigationBarStyle::showsBackTitle() {
    return !applied();
}
