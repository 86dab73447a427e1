/*
 * Drives the SMS-code countdown on a button and its label. start() runs the first tick at once,
 * then a repeating timer calls tick() once per scaled second; each tick greys and disables the
 * button and writes the seconds left. When the counter reaches zero, finish() stops the timer,
 * restores the ready text and colour, re-enables the button and schedules its own deletion.
 * Because the countdown is a direct child of the button, runningOn finds it there.
 */
#include "CountdownTimer.h"

#include "core/Clock.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

namespace {
// Grey that the white countdown text reads on at 4.5:1 or more.
const QColor WaitingColor(108, 108, 108);

void setBackground(QAbstractButton *button, const QColor &color) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, color);
    palette.setColor(QPalette::Window, color);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
}
} // namespace

CountdownTimer::CountdownTimer(int seconds, QLabel *label, QAbstractButton *button)
    : QObject(button)
    , m_counter(seconds)
    , m_label(label)
    , m_button(button)
    , m_timer(new QTimer(this)) {
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CountdownTimer::tick);
}

void CountdownTimer::setTexts(const QString &waitingFormat, const QString &readyText) {
    m_waitingFormat = waitingFormat;
    m_readyText = readyText;
}

void CountdownTimer::start() {
    // tick() is also called here so the button is disabled and the label shows the full count
    // without a one-second wait.
    m_timer->start(Clock::scaled(1000));
    tick();
}

CountdownTimer *CountdownTimer::runningOn(QAbstractButton *button) {
    return button ? button->findChild<CountdownTimer *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CountdownTimer::tick() {
    // With 3 seconds the ticks show 3, 2 and 1, and the fourth tick finishes; a count of 0 or less
    // finishes on the first tick.
    if (m_counter <= 0) {
        finish();
        return;
    }
    if (m_button) {
        setBackground(m_button, WaitingColor);
        m_button->setEnabled(false);
    }
    if (m_label)
        m_label->setText(m_waitingFormat.arg(m_counter % 60));
    --m_counter;
}

void CountdownTimer::finish() {
    m_timer->stop();
    if (m_label)
        m_label->setText(m_readyText);
    if (m_button) {
        setBackground(m_button, m_readyColor);
        m_button->setEnabled(true);
    }
    // deleteLater lets the current timeout handling return before the object goes; after that,
    // runningOn no longer finds it on the button.
    deleteLater();
}
