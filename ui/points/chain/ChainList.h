#pragma once

#include "ui/points/lists/IntegralTimePickerView.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/SearchPopupView.h"

#include <QObject>

class PagingController;

// The paged lists of the chain screens ("obj" and "totalpage"): a plain list and a filter - a store-name
// search or a date range - whose empty result is also an alert. The note "暂无数据" shows whenever a load
// leaves the list empty. Load-more pages keep the filter that was confirmed. The busy HUD lets touches
// through, except while a date range loads.
class ChainList : public QObject, public SearchPopupDelegate, public IntegralTimePickerViewDelegate {
    Q_OBJECT
public:
    enum class Filter { StoreName, DateRange };
    enum Mode { Plain = 0, Filtered = 1 };

    struct Config {
        QString path;
        QString accountKey; // the session's "unique_id" goes under this key
        Filter filter = Filter::StoreName;
        QString searchTitle; // the store-name pop-up's title
        double plainFailureSeconds = 2.0;
        double filterFailureSeconds = 2.0;
        int emptyNoteY = 0;
    };

    ChainList(const Config &config, PagedTableView::Rows rows, QWidget *tableParent);

    PagedTableView *tableView() const { return m_table; }
    PagingController *paging() const { return m_paging; }
    SearchPopupView *searchView() const { return m_searchView; }
    IntegralTimePickerView *timePicker() const { return m_picker; }

    void loadPlainList();
    // The filter's bar button: the search pop-up or the date-range pop-up.
    void searchAction();
    // The store-name pop-up confirmed ("门店名称" is sent as "shopName").
    void RightButtonAction(const QString &fieldName, const QString &value) override;
    // The date-range pop-up confirmed.
    void RightButtonAction() override;

private:
    void showBusy(int mode);
    void onReplied(int mode, bool success);
    void onFailed(int mode);

    Config m_config;
    PagingController *m_paging;
    PagedTableView *m_table;
    SearchPopupView *m_searchView = nullptr;
    IntegralTimePickerView *m_picker = nullptr;
};
