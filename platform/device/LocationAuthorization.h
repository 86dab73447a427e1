#pragma once

#include <functional>

// Whether the device may be located, in the terms screens ask about: are location services on, and what
// has the user allowed. On a desktop, services are on where a position source exists (or a simulation file
// is set) and the status is "always" unless the source reports an access error.
class LocationAuthorization {
public:
    enum class Status { NotDetermined = 0, Restricted = 1, Denied = 2, Always = 3, WhenInUse = 4 };

    static bool locationServicesEnabled();
    static Status authorizationStatus();

    // Tests set both answers; an empty function returns to the real one.
    static void setOverride(std::function<bool()> enabled, std::function<Status()> status);
};
