// The configuration file: whatever it holds is either read or refused with a reason, never half-read.
#include "core/AppConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("venora.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const AppConfig config = AppConfig::fromFile(path);
    if (config.validate().isEmpty() && (config.paramKey.size() != 16 || config.launchPauseMs < 0))
        std::abort();
    return 0;
}
