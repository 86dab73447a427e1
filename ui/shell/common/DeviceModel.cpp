/*
 * Turns the machine's hardware identifier into a readable device-model name. hardwareIdentifier
 * takes an environment override or the uname machine field, and nameForIdentifier looks that value
 * up in a fixed table, falling back to the identifier itself or to "iphone".
 */
#include "DeviceModel.h"

#include <QHash>

#include <sys/utsname.h>

namespace {
// The table is built once on first use and then only read; its keys are matched exactly and
// case-sensitively, so "iPhone9,1" matches but "iphone9,1" does not.
const QHash<QString, QString> &knownModels() {
    static const QHash<QString, QString> models = {
        {"i386", "iPhone Simulator"},
        {"x86_64", "iPhone Simulator"},
        {"iPhone1,1", "iPhone 2G"},
        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4(GSM)"},
        {"iPhone3,2", "iPhone 4(GSM Rev A)"},
        {"iPhone3,3", "iPhone 4(CDMA)"},
        {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,1", "iPhone 5(GSM)"},
        {"iPhone5,2", "iPhone 5(GSM+CDMA)"},
        {"iPhone5,3", "iPhone 5c(GSM)"},
        {"iPhone5,4", "iPhone 5c(Global)"},
        {"iPhone6,1", "iphone 5s(GSM)"},
        {"iPhone6,2", "iphone 5s(Global)"},
        {"iPhone7,1", "iPhone 6 Plus(A1522/A1524)"},
        {"iPhone7,2", "iPhone 6(A1549/A1586)"},
        {"iPhone8,1", "iPhone 6s(A1700/A1688)"},
        {"iPhone8,2", "iPhone 6s Plus(A1699/A1687)"},
        {"iPhone9,1", "iPhone 7(A1660/A1778)"},
        {"iPhone9,2", "iPhone 7 Plus(A1661/A1784)"},
        {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},
        {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},
        {"iPod5,1", "iPod Touch 5G"},
        {"iPad1,1", "iPad"},
        {"iPad2,1", "iPad 2(WiFi)"},
        {"iPad2,2", "iPad 2(GSM)"},
        {"iPad2,3", "iPad 2(CDMA)"},
        {"iPad2,4", "iPad 2(WiFi + New Chip)"},
        {"iPad3,1", "iPad 3(WiFi)"},
        {"iPad3,2", "iPad 3(GSM+CDMA)"},
        {"iPad3,3", "iPad 3(GSM)"},
        {"iPad3,4", "iPad 4(WiFi)"},
        {"iPad3,5", "iPad 4(GSM)"},
        {"iPad3,6", "iPad 4(GSM+CDMA)"},
        {"iPad2,5", "iPad mini (WiFi)"},
        {"iPad2,6", "iPad mini (GSM)"},
        {"iPad2,7", "ipad mini (GSM+CDMA)"},
    };
    return models;
}
} // namespace

QString DeviceModel::hardwareIdentifier() {
    // An empty variable counts as unset, so VENORA_DEVICE_MODEL set to nothing falls through to
    // uname.
    const QString override = qEnvironmentVariable("VENORA_DEVICE_MODEL");
    if (!override.isEmpty())
        return override;
    struct utsname system {};
    // A failing uname gives empty text, which nameForIdentifier then turns into "iphone".
    if (uname(&system) != 0)
        return {};
    // machine is a NUL-terminated char array; a desktop reporting x86_64 maps to the simulator
    // name in the table.
    return QString::fromUtf8(system.machine);
}

QString DeviceModel::nameForIdentifier(const QString &identifier) {
    // value() returns an empty string for a key not in the table, which is why emptiness marks a
    // miss.
    const QString name = knownModels().value(identifier);
    if (!name.isEmpty())
        return name;
    // An identifier missing from the table, such as "iPhone10,1", comes back unchanged.
    return identifier.isEmpty() ? QStringLiteral("iphone") : identifier;
}
