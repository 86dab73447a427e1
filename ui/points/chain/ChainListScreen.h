#pragma once

#include "ChainList.h"

#include "platform/screens/ViewController.h"

#include <functional>

// A chain screen that is one paged list over the whole page, with a search item on the right of the bar.
// Leaving the screen takes the busy HUD away.
class ChainListScreen : public ViewController {
    Q_OBJECT
public:
    void viewWillDisappear(bool animated) override;

    ChainList *list() const { return m_list; }

protected:
    explicit ChainListScreen(QWidget *parent = nullptr);

    // The white page under its title, with the back button and a search item that calls onSearch.
    void setUpPage(const QString &title, const std::function<void()> &onSearch);
    // The list, its table view named tableName, over the whole page.
    void installList(const ChainList::Config &config, PagedTableView::Rows rows, const QString &tableName);

    void resizeEvent(QResizeEvent *event) override;

private:
    ChainList *m_list = nullptr;
};
