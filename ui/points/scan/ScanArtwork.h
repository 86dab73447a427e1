#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The scan screen's images: the bundled image of the given name when the resources hold it, otherwise a
// drawing of the same thing, so the screen is complete either way.
class ScanArtwork {
public:
    static QPixmap scanLine(const QSize &size);  // "line.png"
    static QPixmap scanFrame(const QSize &size); // the frame around the scanned region
    static QPixmap bottomIcon(int index);        // "scan_item1.png" to "scan_item3.png", 35 x 35
    static QPixmap torch(bool showsTurnOff);     // "flashlight_close.png" / "flashlight_open.png"

private:
    static QPixmap bundled(const QString &name, const QSize &size);
};
