// An HTTP answer as the upload's own connection reads it, in two pieces split where the first byte says,
// then the connection's close: the reader always ends in an outcome and never keeps more than its cap.
#include "net/ResponseReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    constexpr qint64 Cap = 4096;
    const auto *bytes = reinterpret_cast<const char *>(data + 1);
    const auto length = qint64(size - 1);
    const qint64 split = qint64(data[0]) * length / 255;
    ResponseReader reader(Cap);
    reader.feed(bytes, split);
    reader.feed(bytes + split, length - split);
    reader.closed();
    if (reader.outcome() == ResponseReader::Outcome::Pending || reader.body().take().size() > Cap)
        __builtin_trap();
    return 0;
}
