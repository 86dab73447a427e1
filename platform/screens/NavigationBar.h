#pragma once

#include <QPointer>
#include <QWidget>

class BarButtonItem;
class NavigationItem;
class QAbstractButton;
class QLabel;

// The bar of a navigation controller: shows the top screen's navigation item, painted with the style of
// NavigationBarStyle. A status-bar strip of the same colour sits above the 44-point bar.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget *parent = nullptr);

    void setItem(NavigationItem *item, bool showsBackButton);
    NavigationItem *item() const { return m_item; }
    QString titleText() const;
    QAbstractButton *backButton() const; // the automatic back arrow, null when not shown
    // The back button the bar shows now, automatic or a screen's own; null when it shows none.
    QAbstractButton *shownBackButton() const;
    QWidget *leftWidget() const { return m_left; }
    QList<QWidget *> rightWidgets() const;

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void relayout();
    QWidget *widgetFor(BarButtonItem *item);
    void clearButtons();

    QPointer<NavigationItem> m_item;
    bool m_showsBackButton = false;
    QLabel *m_title = nullptr;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_left;
    QList<QPointer<QWidget>> m_right;
    QList<QWidget *> m_ownButtons;
};
