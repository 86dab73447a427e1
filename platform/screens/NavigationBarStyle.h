#pragma once

#include <QColor>
#include <QFont>

// The look of every navigation bar, set once at launch: red bar, white bold 18 title, white buttons, and
// only the arrow of the back button (no back title).
class NavigationBarStyle {
public:
    static void apply();
    static bool isApplied();
    static void reset(); // the unstyled bar (tests)

    static QColor barTintColor();
    static QColor titleColor();
    static QFont titleFont();
    static QColor tintColor();
    static bool showsBackTitle();
};
