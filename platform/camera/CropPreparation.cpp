#include "platform/camera/CropPreparation.h"

#include "platform/camera/BarTexture.h"

#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A crop whose bars slant less than this many degrees is averaged down its columns as it is: over four rows
// its bars move by less than a tenth of a pixel, and the rows of any code tall enough to read cross all of it.
constexpr double smallestTurn = 1.0;
constexpr int mostRowsAveraged = 16; // their sums stay within 16 bits
constexpr int maximumGain = 2;
// Bars and spaces narrower than this many pixels per module lose their edges to the reader's sampling: such a
// code is widened. Code 128 has on average 6 bars and spaces to its 11-module symbols.
constexpr double widenBelowModule = 2.5;
constexpr double modulesPerRun = 11.0 / 6.0;
constexpr int fewestRuns = 24; // fewer bars and spaces than that in a row is no code
// A swing between bar and space smaller than this many levels, or an eighth of the crop's range, is noise.
constexpr int smallestSwing = 10;
// An edge counts when it is at least a quarter as steep as the steepest edges near it (within about a
// twentieth of the width): edges under a reflection or in a shadow are judged against their own neighbours.
constexpr int edgeNeighbourhoodShare = 20;
constexpr int weakestEdgeShare = 4;
constexpr int smallestEdge = 12;
// The local mean runs over a twentieth of the width: about eight modules of a code that fills the crop, two
// of its widest bars or spaces, so that the mean falls between bar and space, yet short enough to follow a
// reflection that brightens a few bars only.
constexpr int flatteningShare = 20;

uchar clampByte(int value) {
    return uchar(std::clamp(value, 0, 255));
}

// Division by a count that is fixed for a whole image, as a multiplication (in 65536ths), rounded.
class Divisor {
public:
    explicit Divisor(int count)
        : m_reciprocal((65536 + count / 2) / count) {}
    int of(int sum) const { return (sum * m_reciprocal + 32768) >> 16; }

private:
    int m_reciprocal;
};

QImage averagedRows(const QImage &gray, int rows) {
    const int width = gray.width();
    const int count = std::min(rows, gray.height());
    QImage result(width, gray.height() / count, QImage::Format_Grayscale8);
    const Divisor mean(count);
    std::vector<int> sums(static_cast<size_t>(width));
    for (int y = 0, rows = result.height(); y < rows; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int row = 0; row < count; ++row) {
            const uchar *in = gray.constScanLine(y * count + row);
            for (int x = 0; x < width; ++x)
                sums[size_t(x)] += in[x];
        }
        uchar *out = result.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = uchar(mean.of(sums[size_t(x)]));
    }
    return result;
}

// Twice the width, Catmull-Rom: each new pixel lies a quarter of a pixel from an old one, so two fixed sets
// of four weights (in 128ths) do all the work.
QImage widened(const QImage &gray) {
    const int w = gray.width();
    QImage result(2 * w, gray.height(), QImage::Format_Grayscale8);
    std::vector<int> padded(static_cast<size_t>(w) + 4); // the row with its end pixels repeated twice
    for (int y = 0, rows = gray.height(); y < rows; ++y) {
        const uchar *in = gray.constScanLine(y);
        std::copy_n(in, w, padded.begin() + 2);
        padded[0] = padded[1] = in[0];
        padded[size_t(w) + 2] = padded[size_t(w) + 3] = in[w - 1];
        const int *p = padded.data() + 2;
        uchar *out = result.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int quarterLeft = -3 * p[x - 2] + 29 * p[x - 1] + 111 * p[x] - 9 * p[x + 1];
            const int quarterRight = -9 * p[x - 1] + 111 * p[x] + 29 * p[x + 1] - 3 * p[x + 2];
            out[2 * x] = clampByte((quarterLeft + 64) >> 7);
            out[2 * x + 1] = clampByte((quarterRight + 64) >> 7);
        }
    }
    return result;
}

// Catmull-Rom's four weights (in 1024ths, summing to 1024) for a point t of the way from the second of four
// pixels to the third.
std::array<int, 4> cubicWeights(double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    std::array<int, 4> weights{int(std::lround(512 * (-t3 + 2 * t2 - t))),
                               int(std::lround(512 * (3 * t3 - 5 * t2 + 2))),
                               int(std::lround(512 * (-3 * t3 + 4 * t2 + t))), 0};
    weights[3] = 1024 - weights[0] - weights[1] - weights[2];
    return weights;
}

// The rows of a crop whose bars slant by degrees (at most 45 either way), drawn along its bars at twice its
// width: each row moved sideways by its distance from the middle row times the slant's tangent, so that the
// bars run straight down, then each column moved up or down by its distance from the middle column times the
// rows' remaining fall, so that a code's rows run level, then every `rows` rows averaged. The result is large
// enough to hold the whole crop; beyond its edges the crop repeats its edge pixels. A row is moved and
// widened in one Catmull-Rom step, which keeps the edges of bars a pixel or two wide where moving and then
// widening would soften them twice; the columns move by whole rows, along the bars, which blurs nothing that
// matters.
QImage averagedAlongBars(const QImage &gray, double degrees, int rows) {
    const double radians = qDegreesToRadians(degrees);
    const double slope = std::tan(radians);
    const double fall = std::sin(radians) * std::cos(radians);
    const int w = gray.width();
    const int h = gray.height();
    const double middleRow = (h - 1) / 2.0;
    const int sideMargin = int(std::ceil(std::abs(slope) * middleRow));
    const int width = 2 * (w + 2 * sideMargin);

    QImage upright(width, h, QImage::Format_Grayscale8);
    const int reach = 2 * sideMargin + 3; // the padded row reaches this far past either end
    // Levels and weights in 16 bits, whose products the processor sums in pairs.
    std::vector<qint16> padded(size_t(w + 2 * reach));
    std::array<std::vector<uchar>, 2> halves{std::vector<uchar>(size_t(width / 2)),
                                             std::vector<uchar>(size_t(width / 2))};
    for (int y = 0; y < h; ++y) {
        const uchar *in = gray.constScanLine(y);
        std::fill_n(padded.begin(), reach, in[0]);
        std::copy_n(in, w, padded.begin() + reach);
        std::fill_n(padded.begin() + reach + w, reach, in[w - 1]);
        // Pixel x of the upright row is read at x / 2 - shift of the crop's row: the even pixels at one
        // fraction of the way between two of the crop's, the odd ones half a pixel further.
        for (int half = 0; half < 2; ++half) {
            const double shift = (y - middleRow) * slope + sideMargin - 0.5 * half;
            const int whole = int(std::floor(shift));
            const std::array<int, 4> weights = cubicWeights(1 - (shift - whole));
            const qint16 w0 = qint16(weights[0]);
            const qint16 w1 = qint16(weights[1]);
            const qint16 w2 = qint16(weights[2]);
            const qint16 w3 = qint16(weights[3]);
            const qint16 *p = padded.data() + reach - whole - 2;
            uchar *out = halves[size_t(half)].data();
            for (int x = 0, end = width / 2; x < end; ++x)
                out[x] = clampByte((w0 * p[x] + w1 * p[x + 1] + w2 * p[x + 2] + w3 * p[x + 3] + 512) >> 10);
        }
        uchar *out = upright.scanLine(y);
        for (int x = 0, end = width / 2; x < end; ++x) {
            out[2 * x] = halves[0][size_t(x)];
            out[2 * x + 1] = halves[1][size_t(x)];
        }
    }

    const double middleColumn = (width - 1) / 2.0;
    const double fallPerColumn = fall / 2; // the columns are half a pixel of the crop apart
    const int endMargin = int(std::ceil(std::abs(fallPerColumn) * middleColumn));
    const int height = h + 2 * endMargin;
    const int count = std::min(rows, height);
    // Row k of the levelled image, at the columns of a stretch, is row k + rise of the upright one; rows
    // beyond its ends repeat its end rows.
    struct Stretch {
        int from;
        int to;
        int rise;
    };
    std::vector<Stretch> stretches;
    for (int x = 0; x < width; ++x) {
        const int rise = int(std::lround((x - middleColumn) * fallPerColumn)) - endMargin;
        if (stretches.empty() || stretches.back().rise != rise)
            stretches.push_back({x, x + 1, rise});
        else
            stretches.back().to = x + 1;
    }
    // The sums of every `count` rows of the upright image that follow each other, from the one starting
    // count - 1 rows above it (its first row repeated) to the one starting at its last row (that row
    // repeated): a row of the result at a stretch is one of them.
    const int sumRows = h + count - 1;
    std::vector<quint16> sums(size_t(width) * size_t(sumRows));
    for (int k = 0; k < sumRows; ++k) {
        quint16 *sum = sums.data() + size_t(k) * size_t(width);
        for (int i = 0; i < count; ++i) {
            const uchar *in = upright.constScanLine(std::clamp(k - (count - 1) + i, 0, h - 1));
            for (int x = 0; x < width; ++x)
                sum[x] = quint16(sum[x] + in[x]);
        }
    }
    QImage result(width, height / count, QImage::Format_Grayscale8);
    const Divisor mean(count);
    for (int r = 0, resultRows = result.height(); r < resultRows; ++r) {
        uchar *out = result.scanLine(r);
        for (const Stretch &stretch : stretches) {
            const int k = std::clamp(r * count + stretch.rise + count - 1, 0, sumRows - 1);
            const quint16 *sum = sums.data() + size_t(k) * size_t(width);
            for (int x = stretch.from; x < stretch.to; ++x)
                out[x] = uchar(mean.of(sum[x]));
        }
    }
    return result;
}

// Half the width: each pair of pixels averaged.
QImage narrowed(const QImage &gray) {
    QImage result(gray.width() / 2, gray.height(), QImage::Format_Grayscale8);
    for (int y = 0, rows = gray.height(); y < rows; ++y) {
        const uchar *in = gray.constScanLine(y);
        uchar *out = result.scanLine(y);
        for (int x = 0, w = result.width(); x < w; ++x)
            out[x] = uchar((in[2 * x] + in[2 * x + 1] + 1) >> 1);
    }
    return result;
}

struct LevelRange {
    int low;
    int high;
};

// The darkest and the brightest level, the extreme percent on either side left out.
LevelRange levelRange(const QImage &gray) {
    const int width = gray.width();
    const int height = gray.height();
    std::array<int, 256> histogram{};
    for (int y = 0; y < height; ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < width; ++x)
            ++histogram[line[x]];
    }
    const int clip = width * height / 100;
    int low = 0;
    for (int count = 0; low < 255 && (count += histogram[low]) <= clip;)
        ++low;
    int high = 255;
    for (int count = 0; high > 0 && (count += histogram[high]) <= clip;)
        --high;
    return {low, high};
}

// The middles of a row's bars and spaces: where its level turns, down after rising or up after falling, by
// more than swing; how many there are, the first and the last.
struct TurningPoints {
    int count = 0;
    int first = 0;
    int last = 0;
};

TurningPoints turningPoints(const uchar *line, int width, int swing) {
    TurningPoints points;
    int direction = 0; // +1 rising (following a space), -1 falling (following a bar)
    int low = line[0];
    int high = line[0];
    int extreme = 0;
    for (int x = 1; x < width; ++x) {
        const int level = line[x];
        if (direction == 0) {
            low = std::min(low, level);
            high = std::max(high, level);
            if (high - low > swing) {
                direction = level == high ? 1 : -1;
                extreme = x;
            }
        } else if (direction * (level - line[extreme]) > 0) {
            extreme = x;
        } else if (direction * (line[extreme] - level) > swing) {
            if (points.count++ == 0)
                points.first = extreme;
            points.last = extreme;
            direction = -direction;
            extreme = x;
        }
    }
    return points;
}

// The width of a module in pixels of a row-averaged crop whose levels span range, from the row with the most
// bars and spaces; 0 when no row holds enough of them for a code.
double moduleWidth(const QImage &averaged, const LevelRange &range) {
    const int swing = std::max(smallestSwing, (range.high - range.low) / 8);
    TurningPoints most;
    for (int y = 0, rows = averaged.height(); y < rows; ++y) {
        const TurningPoints points = turningPoints(averaged.constScanLine(y), averaged.width(), swing);
        if (points.count > most.count)
            most = points;
    }
    if (most.count <= fewestRuns)
        return 0;
    return double(most.last - most.first) / double(most.count - 1) / modulesPerRun;
}

// Spreads the grey levels of the span (between the darkest and the brightest percent) round the middle.
void stretchContrast(QImage &gray, const LevelRange &span) {
    const int width = gray.width();
    const int height = gray.height();
    const auto [low, high] = span;
    if (high - low < 4)
        return;
    // A bounded gain: stretching a plain surface to the full range would turn its sensor noise into a field
    // of false edges that the reader then spends its time on.
    const int range = std::max(high - low, 255 / maximumGain);
    const int middle = (low + high) / 2;
    std::array<uchar, 256> levels;
    for (int level = 0; level < 256; ++level)
        levels[level] = clampByte(128 + (level - middle) * 255 / range);
    for (int y = 0; y < height; ++y) {
        uchar *line = gray.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = levels[line[x]];
    }
}

// Draws rows again in black and white from their edges: the steepest point of each rise and fall that is
// steep enough against the edges near it, rises and falls taking turns (of two alike in a row, the steeper
// stays). Near means within blocks of reach pixels: the lesser of the steepest in the block and the one
// before it and the steepest in the block and the one after it, so that an edge beside a shadow's or a
// reflection's border is judged against the edges on its own side. The buffers serve every row of an image.
class EdgeTracer {
public:
    EdgeTracer(int width, int reach)
        : m_width(width)
        , m_reach(reach)
        , m_slope(static_cast<size_t>(width), 0)
        , m_blockSteepest(static_cast<size_t>((width + reach - 1) / reach), 0)
        , m_blockLimit(m_blockSteepest.size(), 0) {}

    void trace(const uchar *in, uchar *out) {
        findSlopes(in);
        findEdges();
        uchar level = m_edges.empty() || m_edges.front().slope < 0 ? 255 : 0;
        int x = 0;
        for (const Edge &edge : m_edges) {
            std::fill(out + x, out + edge.x, level);
            x = edge.x;
            level = edge.slope > 0 ? 255 : 0;
        }
        std::fill(out + x, out + m_width, level);
    }

private:
    struct Edge {
        int x;
        int slope; // > 0 rising into a space, < 0 falling into a bar
    };

    void findSlopes(const uchar *in) {
        const size_t blocks = m_blockSteepest.size();
        for (size_t block = 0; block < blocks; ++block) {
            int steepest = 0;
            for (int x = std::max(1, int(block) * m_reach),
                     end = std::min(m_width - 1, (int(block) + 1) * m_reach);
                 x < end; ++x) {
                const int slope = in[x + 1] - in[x - 1];
                m_slope[size_t(x)] = slope;
                steepest = std::max(steepest, std::abs(slope));
            }
            m_blockSteepest[block] = steepest;
        }
        for (size_t block = 0; block < blocks; ++block) {
            const int own = m_blockSteepest[block];
            const int before = block > 0 ? std::max(own, m_blockSteepest[block - 1]) : own;
            const int after = block + 1 < blocks ? std::max(own, m_blockSteepest[block + 1]) : own;
            m_blockLimit[block] = std::min(before, after);
        }
    }

    void findEdges() {
        m_edges.clear();
        for (int x = 1; x + 1 < m_width; ++x) {
            const int here = m_slope[size_t(x)];
            const int magnitude = std::abs(here);
            if (magnitude < smallestEdge)
                continue;
            if (magnitude * weakestEdgeShare < m_blockLimit[size_t(x / m_reach)])
                continue;
            if (magnitude < std::abs(m_slope[size_t(x - 1)]) || magnitude <= std::abs(m_slope[size_t(x + 1)]))
                continue;
            if (!m_edges.empty() && (m_edges.back().slope > 0) == (here > 0)) {
                if (magnitude > std::abs(m_edges.back().slope))
                    m_edges.back() = {x, here};
                continue;
            }
            m_edges.push_back({x, here});
        }
    }

    int m_width;
    int m_reach;
    std::vector<int> m_slope;
    std::vector<int> m_blockSteepest;
    std::vector<int> m_blockLimit;
    std::vector<Edge> m_edges;
};

} // namespace

std::optional<QString> CropPreparation::firstRead(const QImage &crop, const Reader &read) {
    const QImage gray =
        crop.format() == QImage::Format_Grayscale8 ? crop : crop.convertToFormat(QImage::Format_Grayscale8);
    const BarTexture texture = BarTexture::of(gray);
    std::optional<double> glimpsedAlong;
    for (const double degrees : texture.directions()) {
        const QImage smooth = smoothed(gray, degrees);
        // Each look is prepared only when the one before gave nothing.
        for (const auto look : {+[](const QImage &image) { return image; }, &flattened, &traced}) {
            const Reading reading = read(look(smooth));
            if (reading.text)
                return reading.text;
            if (reading.glimpsed && !glimpsedAlong)
                glimpsedAlong = degrees;
        }
    }
    // A code glimpsed on a single row (where a reflection leaves it only a few) is looked for again in rows
    // averaged in twos, which keep twice as many of those rows apart.
    if (!glimpsedAlong)
        return std::nullopt;
    return read(traced(smoothed(gray, *glimpsedAlong, 2))).text;
}

QImage CropPreparation::smoothed(const QImage &gray, double degrees, int rows) {
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return gray.isNull() ? QImage()
                             : smoothed(gray.convertToFormat(QImage::Format_Grayscale8), degrees, rows);
    rows = std::clamp(rows, 1, mostRowsAveraged);
    QImage turned = gray;
    if (std::abs(degrees) > 45) {
        const double quarter = degrees > 0 ? 90 : -90;
        turned = gray.transformed(QTransform().rotate(-quarter));
        degrees -= quarter;
    }
    QImage result = std::abs(degrees) < smallestTurn ? averagedRows(turned, rows)
                                                     : averagedAlongBars(turned, degrees, rows);
    // Drawn along its bars, the crop is already twice as wide.
    const int scale = std::abs(degrees) < smallestTurn ? 1 : 2;
    const LevelRange range = levelRange(result);
    const double module = moduleWidth(result, range) / scale;
    const bool narrow = module > 0 && module < widenBelowModule;
    if (narrow && scale == 1)
        result = widened(result);
    else if (!narrow && scale == 2)
        result = narrowed(result);
    stretchContrast(result, range);
    return result;
}

QImage CropPreparation::flattened(const QImage &smoothed) {
    const int w = smoothed.width();
    const int reach = std::max(1, w / flatteningShare / 2);
    const int span = 2 * reach + 1;
    const Divisor mean(span);
    QImage result(smoothed.size(), QImage::Format_Grayscale8);
    std::vector<int> padded(static_cast<size_t>(w + 2 * reach)); // the row with its end pixels repeated
    for (int y = 0, rows = smoothed.height(); y < rows; ++y) {
        const uchar *in = smoothed.constScanLine(y);
        std::fill_n(padded.begin(), reach, in[0]);
        std::copy_n(in, w, padded.begin() + reach);
        std::fill_n(padded.begin() + reach + w, reach, in[w - 1]);
        int sum = 0;
        for (int i = 0; i < span - 1; ++i)
            sum += padded[size_t(i)];
        uchar *out = result.scanLine(y);
        for (int x = 0; x < w; ++x) {
            sum += padded[size_t(x + span - 1)];
            out[x] = clampByte(128 + in[x] - mean.of(sum));
            sum -= padded[size_t(x)];
        }
    }
    return result;
}

QImage CropPreparation::traced(const QImage &smoothed) {
    const int w = smoothed.width();
    QImage result(smoothed.size(), QImage::Format_Grayscale8);
    EdgeTracer tracer(w, std::max(2, w / edgeNeighbourhoodShare / 2));
    for (int y = 0, rows = smoothed.height(); y < rows; ++y)
        tracer.trace(smoothed.constScanLine(y), result.scanLine(y));
    return result;
}
