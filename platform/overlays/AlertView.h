#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLineEdit;
class QWidget;

// A classic alert inside the window (no nested event loop): title, message (plain text), buttons.
// Button indices: the cancel button, when given, is 0; the other buttons follow in order.
// A tap calls the click callback, then the will-dismiss callback, then hides the alert. The shown alert
// takes the keyboard: Enter presses its default button, Esc the button that cancels (when it has one).
// An alert without a QObject parent deletes itself once dismissed; one with a parent stays for reuse.
class AlertView : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(AlertView *alert, int buttonIndex)>;
    enum class Style { Default, PlainTextInput };

    AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
              const QStringList &otherButtonTitles = {}, QObject *parent = nullptr);
    ~AlertView() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Title and message longer than this many UTF-16 units are cut and end in "…" (the mark included).
    static constexpr int MaxTextLength = 1000;

    QString message() const { return m_message; }
    void setMessage(const QString &message);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    int addButton(const QString &title); // its index
    QStringList buttonTitles() const { return m_buttons; }
    int numberOfButtons() const { return int(m_buttons.size()); }
    int cancelButtonIndex() const { return m_cancelIndex; } // -1 without a cancel button
    // The first button other than cancel; the cancel button when it is the only one.
    int defaultButtonIndex() const;
    // The button that cancels, which Esc presses: the cancel button, else the one titled "取消" (a
    // confirmation may list it among its other buttons); -1 when there is neither.
    int escapeButtonIndex() const;

    // The callbacks run only while context (when given) exists.
    void setCallback(Callback clicked, QObject *context = nullptr);
    void setWillDismissCallback(Callback willDismiss, QObject *context = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);
    QLineEdit *textField();              // the input field of the text-input style, made on first use
    void setTextField(QLineEdit *field); // a field of the caller's (e.g. with an input filter); owned

    void show();
    void dismiss(); // without calling back
    bool isVisible() const { return m_visible; }

    // The alert's own widget in the window (null before the first show).
    QWidget *view() const { return m_view; }

    static QList<AlertView *> visibleAlerts(); // bottom to top
    static AlertView *topVisible();

    // What a tap does; out-of-range indices and unknown titles are ignored (false).
    bool pressButton(int index);
    bool pressButton(const QString &title);

signals:
    void clicked(int buttonIndex);
    void dismissed(int buttonIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void rebuildButtons();

    QString m_title;
    QString m_message;
    QStringList m_buttons;
    int m_cancelIndex = -1;
    int m_tag = 0;
    Style m_style = Style::Default;
    Callback m_clicked;
    Callback m_willDismiss;
    QPointer<QObject> m_clickedContext;
    QPointer<QObject> m_willDismissContext;
    bool m_hasClickedContext = false;
    bool m_hasWillDismissContext = false;
    bool m_visible = false;
    QPointer<QWidget> m_view;
    QPointer<QLineEdit> m_textField;
};
