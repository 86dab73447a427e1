#pragma once

#include <QString>

// The device-model name sent with registrations.
class DeviceModel {
public:
    // The hardware identifier: $VENORA_DEVICE_MODEL when set (a desktop standing in for a phone), else the
    // machine field of uname.
    static QString hardwareIdentifier();
    // The name of a known identifier; an unknown one is returned as it is, an empty one as "iphone".
    static QString nameForIdentifier(const QString &identifier);
};
