#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QWidget;

// A keyboard-wedge barcode scanner types a code and Enter faster than any person types. While enabled, the
// reader watches the key presses that reach the window of its scope when no text field is being edited
// there: a burst of characters, each at most MaxKeyGapMs after the one before, ended by Enter within the
// same gap, is one scanned code. The keys of such a burst go nowhere else; slower typing is left alone.
// Key times come from Clock::now(), so tests can type at any speed.
class KeyboardWedge : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxKeyGapMs = 40;
    static constexpr int MinimumLength = 3;

    explicit KeyboardWedge(QWidget *scope);
    ~KeyboardWedge() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

signals:
    void codeScanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool watches(QObject *receiver) const;
    bool keyPressed(const QKeyEvent *event);
    void reset();

    QPointer<QWidget> m_scope;
    bool m_enabled = false;
    QString m_burst;
    qint64 m_lastKeyMs = 0;
};
