#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

// A classic action sheet inside the window, sliding up from the bottom. Button indices: the destructive
// button (when given) is 0, the other buttons follow, the cancel button (when given) comes last. A tap on the
// dimmed backdrop counts as the cancel button, and so does Esc while the sheet shows. Self-deleting when
// parentless, like AlertView.
class ActionSheet : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(ActionSheet *sheet, int buttonIndex)>;

    ActionSheet(const QString &title, const QString &cancelButtonTitle, const QString &destructiveButtonTitle,
                const QStringList &otherButtonTitles, QObject *parent = nullptr);
    ~ActionSheet() override;

    QString title() const { return m_title; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QStringList buttonTitles() const { return m_buttons; }
    int cancelButtonIndex() const { return m_cancelIndex; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }

    void setCallback(Callback clicked, QObject *context = nullptr);

    void show();
    void dismiss();
    bool isVisible() const { return m_visible; }
    QWidget *view() const { return m_view; }

    static QList<ActionSheet *> visibleSheets();
    static ActionSheet *topVisible();

    bool pressButton(int index);
    bool pressButton(const QString &title);

signals:
    void clicked(int buttonIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();

    QString m_title;
    QStringList m_buttons;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    int m_tag = 0;
    Callback m_clicked;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    bool m_visible = false;
    QPointer<QWidget> m_view;
};
