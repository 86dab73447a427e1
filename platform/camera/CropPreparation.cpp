#include "platform/camera/CropPreparation.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

constexpr int rowsAveraged = 4;
// A crop is turned when its level changes down the columns this many times as much as along the rows: the
// bars of a code make the one many times the other, a plain surface's grain makes them alike.
constexpr double turnAbove = 1.5;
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

QImage averagedRows(const QImage &gray) {
    const int width = gray.width();
    const int count = std::min(rowsAveraged, gray.height());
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
// more than swing.
std::vector<int> turningPoints(const uchar *line, int width, int swing) {
    std::vector<int> points;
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
            points.push_back(extreme);
            direction = -direction;
            extreme = x;
        }
    }
    return points;
}

// The width of a module in pixels of a row-averaged crop, from the row with the most bars and spaces; 0 when
// no row holds enough of them for a code.
double moduleWidth(const QImage &averaged) {
    const LevelRange range = levelRange(averaged);
    const int swing = std::max(smallestSwing, (range.high - range.low) / 8);
    std::vector<int> most;
    for (int y = 0, rows = averaged.height(); y < rows; ++y) {
        std::vector<int> points = turningPoints(averaged.constScanLine(y), averaged.width(), swing);
        if (points.size() > most.size())
            most = std::move(points);
    }
    if (int(most.size()) <= fewestRuns)
        return 0;
    return double(most.back() - most.front()) / double(most.size() - 1) / modulesPerRun;
}

// Spreads the grey levels between the darkest and the brightest percent round the middle.
void stretchContrast(QImage &gray) {
    const int width = gray.width();
    const int height = gray.height();
    const auto [low, high] = levelRange(gray);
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

QImage CropPreparation::upright(const QImage &gray) {
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return gray.isNull() ? QImage() : upright(gray.convertToFormat(QImage::Format_Grayscale8));
    // Bars turned a quarter make the level change down the columns rather than along the rows.
    qint64 along = 0;
    qint64 down = 0;
    for (int y = 1, rows = gray.height() - 1; y < rows; y += 4) {
        const uchar *above = gray.constScanLine(y - 1);
        const uchar *line = gray.constScanLine(y);
        const uchar *below = gray.constScanLine(y + 1);
        for (int x = 1, w = gray.width() - 1; x < w; x += 2) {
            along += std::abs(line[x + 1] - line[x - 1]);
            down += std::abs(below[x] - above[x]);
        }
    }
    return down > turnAbove * along ? gray.transformed(QTransform().rotate(90)) : gray;
}

QImage CropPreparation::smoothed(const QImage &gray) {
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return gray.isNull() ? QImage() : smoothed(gray.convertToFormat(QImage::Format_Grayscale8));
    QImage result = averagedRows(gray);
    const double module = moduleWidth(result);
    if (module > 0 && module < widenBelowModule)
        result = widened(result);
    stretchContrast(result);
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
