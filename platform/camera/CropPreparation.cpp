#include "platform/camera/CropPreparation.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int rowsAveraged = 4;
constexpr int narrowWidth = 480;
constexpr int maximumGain = 2;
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

// Spreads the grey levels between the darkest and the brightest percent round the middle.
void stretchContrast(QImage &gray) {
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

} // namespace

QImage CropPreparation::smoothed(const QImage &gray) {
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return gray.isNull() ? QImage() : smoothed(gray.convertToFormat(QImage::Format_Grayscale8));
    QImage result = averagedRows(gray);
    if (result.width() < narrowWidth)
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
