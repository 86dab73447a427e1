// A pushed message's body: read as JSON, its texts bounded, its content turned into plain text.
#include "push/MessageMarkup.h"
#include "push/PushBody.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<PushBody> push = PushBody::fromJson(body);
    if (!push)
        return 0;
    if (push->content.size() > PushBody::MaxContentLength || push->title.size() > PushBody::MaxFieldLength ||
        push->sender.size() > PushBody::MaxFieldLength || push->stime.size() > PushBody::MaxFieldLength)
        std::abort();
    MessageMarkup::DisposeData(push->content);
    return 0;
}
