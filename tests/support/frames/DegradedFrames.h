#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// What real phone and web cameras do to a pack's code, as camera frames: each kind of degradation at several
// levels from mild to severe, each level in a few variants (the code's position, the direction of a motion or
// a reflection, the noise) drawn from fixed seeds, so that every run sees the same frames.
class DegradedFrames {
public:
    struct Kind {
        QString name;
        QString unit; // what a level measures
        QList<double> levels;
        double frameScale = 1.0;  // frames this many times the size of SyntheticFrame::cameraSize
        double regionScale = 1.0; // the region this many times the size of the one given, on the same centre
    };

    static constexpr int variants = 4;
    static const QList<Kind> &kinds();

    // region: the part of a SyntheticFrame::cameraSize frame the decoder is given; the code is placed in it.
    DegradedFrames(const QString &text, const QRect &region);

    // An 8-bit grayscale frame of the kind at its level (both indexes into kinds()).
    QImage frame(int kind, int level, int variant) const;
    // The region as it lies in the kind's frames.
    QRect region(int kind) const;

private:
    QString m_text;
    QRect m_region;
};
