#pragma once

class QAbstractScrollArea;

// A held mouse button drags the area's content as a finger does, and it stops at the ends without bouncing;
// a quick drag flings it on after the release, and one that rested before the release stays where it was let
// go. The wheel scrolls it as before.
class DragScroll {
public:
    enum class Press {
        Delayed, // a press reaches the content once no drag has begun, so a drag that starts on a row does
                 // not pick it (a click is still a click)
        AtOnce,  // a press reaches the content at once (rows that react on release)
    };

    static void install(QAbstractScrollArea *area, Press press = Press::Delayed);
};
