/*
 * Owns one position source at a time, copies each update into AppState's current latitude and
 * longitude, then re-emits it as a signal. makeSource builds the source from the NMEA simulation
 * path when one is set, or else Qt's default one. start() rebuilds it whenever there is none yet
 * or a replay is in use. The simulation path is process-wide, read once from VENORA_NMEA on first
 * use and replaced by setSimulationFile.
 */
#include "platform/device/LocationTracker.h"

#include "core/AppState.h"

#include <QDebug>
#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

namespace {

QString &simulationPath() {
    static QString path = qEnvironmentVariable("VENORA_NMEA");
    return path;
}

} // namespace

LocationTracker::LocationTracker(QObject *parent)
    : QObject(parent) {}

LocationTracker::~LocationTracker() = default;

void LocationTracker::setSimulationFile(const QString &path) {
    simulationPath() = path;
}

QString LocationTracker::simulationFile() {
    return simulationPath();
}

void LocationTracker::makeSource() {
    // The previous source is deleted first, so after a failed open below m_source stays null and
    // start() leaves tracking off.
    delete m_source;
    const QString path = simulationFile();
    if (path.isEmpty()) {
        m_source = QGeoPositionInfoSource::createDefaultSource(this);
        if (!m_source)
            qWarning("location: no position source on this system");
    } else {
        auto *file = new QFile(path);
        if (!file->open(QIODevice::ReadOnly)) {
            qWarning().noquote() << QStringLiteral("location: cannot read %1").arg(path);
            delete file;
            return;
        }
        auto *nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, this);
        // The file becomes the NMEA source's child, so deleting the source on the next makeSource
        // also frees the file.
        file->setParent(nmea);
        nmea->setDevice(file);
        m_source = nmea;
    }
    if (!m_source)
        return;
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &LocationTracker::onPositionUpdated);
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [](QGeoPositionInfoSource::Error error) {
        qWarning("location: the position source reported error %d", int(error));
    });
}

void LocationTracker::start() {
    // A replayed file may have run out: a fresh source replays it from the start.
    if (!m_source || !simulationFile().isEmpty())
        makeSource();
    m_tracking = m_source != nullptr;
    if (m_source)
        m_source->startUpdates();
}

void LocationTracker::stop() {
    m_tracking = false;
    if (m_source)
        m_source->stopUpdates();
}

void LocationTracker::onPositionUpdated(const QGeoPositionInfo &info) {
    const QGeoCoordinate coordinate = info.coordinate();
    AppState::instance().currentLatitude = coordinate.latitude();
    AppState::instance().currentLongitude = coordinate.longitude();
    emit positionUpdated(coordinate.latitude(), coordinate.longitude());
}
