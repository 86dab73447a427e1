#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// The images a decoder is given for a second look at a crop whose own pixels gave no code. All are 8-bit
// grayscale, with the bars running down their columns.
class CropPreparation {
public:
    // What a reader makes of a prepared image: a text, or a glimpse of one (a text it saw on one line and
    // does not trust yet), or nothing.
    struct Reading {
        std::optional<QString> text;
        bool glimpsed = false;
    };
    using Reader = std::function<Reading(const QImage &)>;

    // Gives read the prepared images of a crop in turn, until one gives a text: none when the crop holds no
    // bars (BarTexture); else the crop smoothed along its bars, then flattened, then traced, and when read
    // glimpsed a code in them, traced from rows averaged in twos. The decoder reads them so, and so does a
    // benchmark's baseline given the same looks.
    static std::optional<QString> firstRead(const QImage &crop, const Reader &read);

    // The crop's rows averaged in fours (or the given count) along its bars, the bars running down the
    // columns: a crop whose bars slant by degrees (BarTexture's measure) is turned a quarter when they lie
    // nearer its rows, then drawn along the rest of the slant so that its rows cross the whole of a code. A
    // code whose modules are under 2.5 pixels wide (judged from the bars and spaces of its busiest row) is
    // then widened twice with cubic interpolation so that its bars get measurable edges, and the grey levels
    // between the darkest and brightest percent are spread round the middle, so that a fixed threshold falls
    // between bars and spaces. Other formats are read as grayscale; a null image gives a null image.
    static QImage smoothed(const QImage &gray, double degrees = 0, int rows = 4);

    // A smoothed image with each row's local mean taken out (over a twentieth of its width): a reflection or
    // a shadow across the code no longer lifts whole bars above the threshold.
    static QImage flattened(const QImage &smoothed);

    // A smoothed image drawn again in black and white from the edges of its rows, each edge judged against
    // the steepest edges near it: bars under a bright reflection or in a shadow keep their edges where a
    // level between bar and space does not hold across the code.
    static QImage traced(const QImage &smoothed);
};
