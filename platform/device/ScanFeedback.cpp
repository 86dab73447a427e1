/*
 * Counts each request before acting, so the counts grow even when nothing plays. The sound effect
 * is made once, as this object's child, on first use.
 */
#include "platform/device/ScanFeedback.h"

#include "platform/device/Vibrator.h"

#include <QSoundEffect>
#include <QUrl>

ScanFeedback::ScanFeedback(QObject *parent)
    : QObject(parent) {}

QString ScanFeedback::soundSource() {
    return QStringLiteral("qrc:/sounds/scan.wav");
}

void ScanFeedback::playSound() {
    ++m_sounds;
    if (!m_sound) {
        m_sound = new QSoundEffect(this);
        m_sound->setSource(QUrl(soundSource()));
    }
    m_sound->play();
}

void ScanFeedback::playShake() {
    ++m_shakes;
    Vibrator::vibrate();
}
