#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The mall's images: the bundled image of the name when the resources hold it, otherwise a drawing of it.
class MallArtwork {
public:
    // "shop_home.png", "shop_shopbus.png", "shop_order.png", "shop_address.png" by tab index 0..3.
    static QPixmap tabIcon(int index, const QSize &size = QSize(28, 28));
    static QPixmap placeholder(const QSize &size); // "pnull.png"
    static QPixmap singleMark(const QSize &size);  // "singlePhoto.png"

private:
    static QPixmap bundled(const QString &name, const QSize &size);
};
