#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QLabel;
class QTimer;

// The SMS-code countdown behind Utils::CustomTimes. It is a child of the button, so it goes with the
// screen; a label that goes first is simply no longer updated.
class CountdownTimer : public QObject {
    Q_OBJECT
public:
    CountdownTimer(int seconds, QLabel *label, QAbstractButton *button);

    // The label's texts and the usable button's colour; the SMS-code wording and red unless set.
    // waitingFormat takes the seconds left as %1.
    void setTexts(const QString &waitingFormat, const QString &readyText);
    void setReadyColor(const QColor &color) { m_readyColor = color; }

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
    QString m_waitingFormat = QStringLiteral("%1秒后重新获取");
    QString m_readyText = QStringLiteral("重新获取验证码");
    QColor m_readyColor{224, 64, 64};
};
