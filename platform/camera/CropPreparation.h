#pragma once

#include <QImage>

// The images a decoder is given for a second look at a crop whose own pixels gave no code. Both are
// 8-bit grayscale and keep the bars upright: rows are only averaged, columns only widened.
class CropPreparation {
public:
    // Rows averaged in fours (the bars run down the rows, sensor noise does not), a narrow crop widened twice
    // with cubic interpolation (bars under two pixels wide get measurable edges), and the grey levels between
    // the darkest and brightest percent spread round the middle, so that a fixed threshold falls between
    // bars and spaces. Other formats are read as grayscale; a null image gives a null image.
    static QImage smoothed(const QImage &gray);

    // A smoothed image with each row's local mean taken out (over a twentieth of its width): a reflection or
    // a shadow across the code no longer lifts whole bars above the threshold.
    static QImage flattened(const QImage &smoothed);
};
