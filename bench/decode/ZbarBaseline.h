#pragma once

#include <optional>
#include <string>

// zbar: the baseline the camera's decoding is measured against, at its defaults (every symbology) or reading
// Code 128 only. zbar's headers clash with zxing-cpp's, so they stay inside ZbarBaseline.cpp.
class ZbarBaseline {
public:
    enum class Symbologies { All, Code128 };
    explicit ZbarBaseline(Symbologies symbologies);
    ~ZbarBaseline();
    ZbarBaseline(const ZbarBaseline &) = delete;
    ZbarBaseline &operator=(const ZbarBaseline &) = delete;

    // gray: 8-bit luma, rows stride bytes apart.
    std::optional<std::string> decode(const unsigned char *gray, int width, int height, int stride);

private:
    void *m_scanner;
};
