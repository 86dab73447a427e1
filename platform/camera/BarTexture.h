#pragma once

#include <QImage>
#include <QList>

// Where a crop holds the many parallel edges of a code's bars, and which way the bars run. Measured from the
// level's gradients (their structure tensor) over blocks of the crop: a block of bars has strong gradients
// that nearly all point the same way, across the bars, where sensor grain, a plain surface or soft shading
// have weak ones or ones that point every way.
class BarTexture {
public:
    // Reads an 8-bit grayscale crop; other formats are read as grayscale.
    static BarTexture of(const QImage &gray);

    // Whether enough of the crop holds bars for a code to be there at all.
    bool found() const { return !m_directions.isEmpty(); }
    // The slants of the bars from the crop's columns in degrees, over (-90, 90], the most common first: 0 for
    // bars running straight down, positive for bars turned clockwise (their lower ends to the left). A second
    // slant is given when enough other bars run another way (a printed pattern beside a code, which may
    // outnumber its bars). A crop turned by minus a slant has those bars running down its columns.
    const QList<double> &directions() const { return m_directions; }

private:
    static constexpr int fewestBarBlocks = 5;
    static constexpr qsizetype maximumDirections = 2;
    QList<double> m_directions;
};
