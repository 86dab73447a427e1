#pragma once

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QString>

class QGeoPositionInfo;

// Tracks the device position into the process-wide current location (AppState), unfiltered, on every update.
// The source is Qt Positioning's default one, or an NMEA file replayed in simulation mode when one is set
// (setSimulationFile, or the environment variable VENORA_NMEA) - tests and the demo use that.
class LocationTracker : public QObject {
    Q_OBJECT
public:
    explicit LocationTracker(QObject *parent = nullptr);
    ~LocationTracker() override;

    // Switches tracking on; again after it stopped (an NMEA replay then starts over). Harmless while on.
    void start();
    void stop();
    bool isTracking() const { return m_tracking; }
    // False when no position source could be made.
    bool hasSource() const { return m_source != nullptr; }

    // Empty: the platform's default source.
    static void setSimulationFile(const QString &path);
    static QString simulationFile();

signals:
    void positionUpdated(double latitude, double longitude);

private:
    void makeSource();
    void onPositionUpdated(const QGeoPositionInfo &info);

    QPointer<QGeoPositionInfoSource> m_source;
    bool m_tracking = false;
};
