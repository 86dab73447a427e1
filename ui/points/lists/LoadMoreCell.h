#pragma once

#include "platform/screens/TableViewCell.h"

#include <QString>

class QLabel;

// The load-more row at the end of a paged list. One widget serves every list; what differs between the
// lists (the cell identifier, the tag the list sets, the row height, a first text) is its style. Its list
// keeps it: it never waits in a reuse queue.
class LoadMoreCell : public TableViewCell {
    Q_OBJECT
public:
    struct Style {
        QString identifier;
        int tag = 0;
        int height = 50;
        QString initialText; // what initself gives a new label
    };

    static const QString MoreText;    // "点击加载更多..."
    static const QString LoadingText; // "加载中..."

    // The members of the family, by the lists that use them.
    static Style conLoadMoreCell();              // exchange details
    static Style pIntegralDetailTableViewCell(); // points details
    static Style ruleLoadMoreCell();             // rules lists
    static Style chainLoadMoreCell();            // chain store list and collection records
    static Style iShopLoadMore();                // mall products

    explicit LoadMoreCell(const Style &style, QWidget *parent = nullptr);

    // Makes the label once (centred, 200 wide, 50 high); later calls do nothing.
    void initself();
    void setDisplayText(const QString &text);
    QString displayText() const;
    // The rows never show a spinner; kept for the lists that switch it.
    void setAnimating(bool animating) { m_animating = animating; }
    bool isAnimating() const { return m_animating; }

    QLabel *loadmore() const { return m_label; }
    int tag() const { return m_style.tag; }
    const Style &style() const { return m_style; }

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void prepareForReuse() override { m_pressed = false; }
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeLabel();

    Style m_style;
    QLabel *m_label = nullptr;
    bool m_animating = false;
    bool m_pressed = false;
};
