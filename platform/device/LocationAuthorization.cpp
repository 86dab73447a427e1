/*
 * Answers the two location questions from a test override when one is installed, then from a set
 * simulation file, then from Qt Positioning. Both overrides live in function-local statics, so
 * each is empty until setOverride runs, and an empty one falls through to the real check.
 */
#include "platform/device/LocationAuthorization.h"

#include "platform/device/LocationTracker.h"

#include <QGeoPositionInfoSource>

#include <memory>

namespace {

std::function<bool()> &enabledOverride() {
    static std::function<bool()> function;
    return function;
}

std::function<LocationAuthorization::Status()> &statusOverride() {
    static std::function<LocationAuthorization::Status()> function;
    return function;
}

} // namespace

bool LocationAuthorization::locationServicesEnabled() {
    if (enabledOverride())
        return enabledOverride()();
    if (!LocationTracker::simulationFile().isEmpty())
        return true;
    return !QGeoPositionInfoSource::availableSources().isEmpty();
}

LocationAuthorization::Status LocationAuthorization::authorizationStatus() {
    if (statusOverride())
        return statusOverride()();
    if (!LocationTracker::simulationFile().isEmpty())
        return Status::Always;
    // A default source is made here only to read its error, and freed on return; no source at all
    // maps to Restricted.
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source)
        return Status::Restricted;
    return source->error() == QGeoPositionInfoSource::AccessError ? Status::Denied : Status::Always;
}

void LocationAuthorization::setOverride(std::function<bool()> enabled, std::function<Status()> status) {
    enabledOverride() = std::move(enabled);
    statusOverride() = std::move(status);
}
