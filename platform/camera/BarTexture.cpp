#include "platform/camera/BarTexture.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int blockSize = 32;
constexpr int step = 2; // gradients are taken at every second pixel of every second row
// A block holds bars when its gradients run one way with at least this share of their strength (sensor grain
// or a plain surface leave them pointing every way, well under a tenth)...
constexpr double coherentShare = 0.35;
// ...and are at least this strong on average (in 256ths of the squared Scharr gradient: about a level's
// change per pixel), so that a faint code still counts but a smooth shading does not.
constexpr double weakestEdges = 4.0;
// Blocks whose bars run within this many degrees of each other belong to one code.
constexpr double directionTolerance = 6.0;

struct Tensor {
    qint64 xx = 0;
    qint64 yy = 0;
    qint64 xy = 0;
    int samples = 0;

    Tensor &operator+=(const Tensor &other) {
        xx += other.xx;
        yy += other.yy;
        xy += other.xy;
        samples += other.samples;
        return *this;
    }
    double energy() const { return double(xx + yy); }
    double anisotropy() const { return std::hypot(double(xx - yy), 2.0 * double(xy)); }
    // The direction the gradients point, which is the bars' slant from the columns.
    double degrees() const {
        const double degrees = qRadiansToDegrees(0.5 * std::atan2(2.0 * double(xy), double(xx - yy)));
        return degrees <= -90 ? degrees + 180 : degrees;
    }
};

} // namespace

BarTexture BarTexture::of(const QImage &image) {
    if (image.isNull())
        return {};
    const QImage gray = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    const int columns = (w + blockSize - 1) / blockSize;
    const int rows = (h + blockSize - 1) / blockSize;
    std::vector<Tensor> blocks(size_t(columns) * size_t(rows));
    // Scharr's weights: their derivative keeps its direction for bars down to about three pixels a pair,
    // where a plain difference of neighbours would overstate a slant.
    for (int y = 1; y + 1 < h; y += step) {
        const uchar *above = gray.constScanLine(y - 1);
        const uchar *line = gray.constScanLine(y);
        const uchar *below = gray.constScanLine(y + 1);
        Tensor *blockRow = blocks.data() + size_t(y / blockSize) * size_t(columns);
        for (int column = 0; column < columns; ++column) {
            int xx = 0;
            int yy = 0;
            int xy = 0;
            int samples = 0;
            for (int x = std::max(1, column * blockSize), end = std::min(w - 1, (column + 1) * blockSize);
                 x < end; x += step) {
                const int gx = 3 * (above[x + 1] - above[x - 1] + below[x + 1] - below[x - 1]) +
                               10 * (line[x + 1] - line[x - 1]);
                const int gy = 3 * (below[x - 1] - above[x - 1] + below[x + 1] - above[x + 1]) +
                               10 * (below[x] - above[x]);
                xx += gx * gx >> 8;
                yy += gy * gy >> 8;
                xy += gx * gy >> 8;
                ++samples;
            }
            Tensor &t = blockRow[column];
            t.xx += xx;
            t.yy += yy;
            t.xy += xy;
            t.samples += samples;
        }
    }
    // Each block of bars votes for its direction, as strongly as its edges run one way; the direction with
    // the most votes within a few degrees of it is the bars', measured again over the blocks that voted for
    // it. Blocks far from that direction may hold bars running another way: a printed pattern beside a code,
    // which may outvote it, or a second code. When enough of them agree, theirs is a second direction.
    struct Vote {
        double degrees;
        double weight;
        const Tensor *tensor;
    };
    std::vector<Vote> votes;
    for (const Tensor &t : blocks) {
        const double anisotropy = t.anisotropy();
        if (t.samples > 0 && anisotropy >= coherentShare * t.energy() &&
            anisotropy >= weakestEdges * t.samples)
            votes.push_back({t.degrees(), anisotropy, &t});
    }
    BarTexture texture;
    if (int(votes.size()) < fewestBarBlocks)
        return texture;
    const auto apart = [](double a, double b) {
        const double difference = std::fmod(std::abs(a - b), 180.0);
        return std::min(difference, 180.0 - difference);
    };
    while (texture.m_directions.size() < maximumDirections) {
        const Vote *best = nullptr;
        double mostVotes = 0;
        for (const Vote &vote : votes) {
            double votesNear = 0;
            for (const Vote &other : votes)
                votesNear += apart(vote.degrees, other.degrees) <= directionTolerance ? other.weight : 0.0;
            if (votesNear > mostVotes) {
                mostVotes = votesNear;
                best = &vote;
            }
        }
        if (!best)
            break;
        // The voters' direction, then that of the voters nearest it: blocks where the bars meet a pattern
        // beside them lean towards it.
        const auto measured = [&votes, &apart](double around, double within) {
            Tensor bars;
            int voters = 0;
            for (const Vote &vote : votes)
                if (apart(around, vote.degrees) <= within) {
                    bars += *vote.tensor;
                    ++voters;
                }
            return std::pair(bars.degrees(), voters);
        };
        const auto [roughly, voters] = measured(best->degrees, directionTolerance);
        if (!texture.m_directions.isEmpty() && voters < fewestBarBlocks)
            break;
        const double degrees = measured(roughly, directionTolerance / 3).first;
        texture.m_directions.append(degrees);
        // The next direction lies well away from this one: blocks near it are noisier measures of the same
        // bars.
        std::erase_if(
            votes, [&](const Vote &vote) { return apart(vote.degrees, degrees) <= 2 * directionTolerance; });
    }
    return texture;
}
