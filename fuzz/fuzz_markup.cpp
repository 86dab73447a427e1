// Message markup: any content converts in time linear in its length, and the one-pass tag parser agrees with
// the tag-by-tag definition.
#include "push/MessageMarkup.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString content = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    MessageMarkup::DisposeData(content);
    MessageMarkup::DisposeListData(content);

    if (content.size() <= 512) {
        QString stepText = content;
        QList<MessageMarkup::TagEntry> stepTags;
        QStringList stepUrls;
        while (MessageMarkup::replaceFirstTagItoArray(stepText, stepTags, stepUrls)) {
        }
        QString text = content;
        QList<MessageMarkup::TagEntry> tags;
        QStringList urls;
        MessageMarkup::replaceAllTagsIntoArray(text, tags, urls);
        if (text != stepText || tags != stepTags || urls != stepUrls)
            std::abort();
    }
    return 0;
}
