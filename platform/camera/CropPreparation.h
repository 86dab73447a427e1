#pragma once

#include <QImage>

// The images a decoder is given for a second look at a crop whose own pixels gave no code. All are 8-bit
// grayscale; after upright(), they keep the bars as they are: rows are only averaged, columns only widened.
class CropPreparation {
public:
    // The crop as a decoder reads it best, bars running down its columns: turned a quarter when its bars lie
    // along its rows (a pack held sideways), else as it is. Other formats are read as grayscale.
    static QImage upright(const QImage &gray);

    // Rows averaged in fours (the bars run down the rows, sensor noise does not), a code whose modules are
    // under 2.5 pixels wide (judged from the bars and spaces of its busiest row) widened twice with cubic
    // interpolation so that its bars get measurable edges, and the grey levels between the darkest and
    // brightest percent spread round the middle, so that a fixed threshold falls between bars and spaces.
    // Other formats are read as grayscale; a null image gives a null image.
    static QImage smoothed(const QImage &gray);

    // A smoothed image with each row's local mean taken out (over a twentieth of its width): a reflection or
    // a shadow across the code no longer lifts whole bars above the threshold.
    static QImage flattened(const QImage &smoothed);

    // A smoothed image drawn again in black and white from the edges of its rows, each edge judged against
    // the steepest edges near it: bars under a bright reflection or in a shadow keep their edges where a
    // level between bar and space does not hold across the code.
    static QImage traced(const QImage &smoothed);
};
