/*
 * Holds one zbar image scanner for the object's life, created in the constructor and destroyed in
 * the destructor; decode copies the grey rows into a packed buffer, wraps it as a zbar image,
 * scans it and returns the first Code 128 text.
 */
#include "bench/decode/ZbarBaseline.h"

#include <zbar.h>

#include <algorithm>
#include <vector>

using namespace zbar;

ZbarBaseline::ZbarBaseline(Symbologies symbologies)
    : m_scanner(zbar_image_scanner_create()) {
    if (symbologies == Symbologies::All)
        return;
    auto *scanner = static_cast<zbar_image_scanner_t *>(m_scanner);
    // ZBAR_NONE applies the setting to every symbology, so all are disabled before Code 128 is
    // enabled again.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_CODE128, ZBAR_CFG_ENABLE, 1);
}

ZbarBaseline::~ZbarBaseline() {
    zbar_image_scanner_destroy(static_cast<zbar_image_scanner_t *>(m_scanner));
}

std::optional<std::string> ZbarBaseline::decode(const unsigned char *gray, int width, int height,
                                                int stride) {
    // zbar takes tightly packed rows only.
    std::vector<unsigned char> packed(size_t(width) * height);
    // e.g. width 300 with stride 320 copies 300 bytes from each 320-byte row.
    for (int y = 0; y < height; ++y)
        std::copy_n(gray + size_t(y) * stride, width, packed.data() + size_t(y) * width);

    zbar_image_t *image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(width), unsigned(height));
    // No cleanup handler: packed owns the bytes and outlives the image, which is destroyed before
    // return.
    zbar_image_set_data(image, packed.data(), packed.size(), nullptr);
    std::optional<std::string> text;
    if (zbar_scan_image(static_cast<zbar_image_scanner_t *>(m_scanner), image) > 0) {
        for (const zbar_symbol_t *symbol = zbar_image_first_symbol(image); symbol;
             symbol = zbar_symbol_next(symbol)) {
            // Only the first Code 128 symbol counts; other symbologies found under the default
            // setup are skipped.
            if (zbar_symbol_get_type(symbol) == ZBAR_CODE128) {
                text = zbar_symbol_get_data(symbol);
                break;
            }
        }
    }
    zbar_image_destroy(image);
    return text;
}
