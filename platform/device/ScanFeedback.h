#pragma once

#include <QObject>
#include <QPointer>

class QSoundEffect;

// What the user hears or feels after a scan: the bundled scan sound and the device vibration.
class ScanFeedback : public QObject {
    Q_OBJECT
public:
    explicit ScanFeedback(QObject *parent = nullptr);

    void playSound();
    void playShake();

    // How often each was asked for by this object (a machine without an audio output plays nothing).
    int soundCount() const { return m_sounds; }
    int shakeCount() const { return m_shakes; }

    static QString soundSource(); // "qrc:/sounds/scan.wav"

private:
    QPointer<QSoundEffect> m_sound; // made on the first play
    int m_sounds = 0;
    int m_shakes = 0;
};
