#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The images of the points screens: the bundled image of the given name when the resources hold it,
// otherwise a drawing of the same thing.
class PointsArtwork {
public:
    static QIcon searchItem();               // the navigation bar's search item
    static QPixmap ruleJifen(int side = 20); // "rulejifen.png": the points coin
    static QPixmap groupIcon(bool single);   // "yes.png" / "no.png": the round marks of the balance groups
    static QPixmap chainButtonIcon(bool detail); // "mingxi.png" / "guiji.png"

private:
    static QPixmap bundled(const QString &name, const QSize &size);
};
