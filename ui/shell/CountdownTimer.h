#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QTimer;

// The SMS-code countdown behind Utils::CustomTimes. It is a child of the button, so it goes with the
// screen; a label that goes first is simply no longer updated.
class CountdownTimer : public QObject {
    Q_OBJECT
public:
    CountdownTimer(int seconds, QLabel *label, QAbstractButton *button);

    // Starts with the first step at once, then one step a second (scaled by Clock).
    void start();
    int remaining() const { return m_counter; }

    static CountdownTimer *runningOn(QAbstractButton *button);

private:
    void tick();
    void finish();

    int m_counter;
    QPointer<QLabel> m_label;
    QPointer<QAbstractButton> m_button;
    QTimer *m_timer;
};
