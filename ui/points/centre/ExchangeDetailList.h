#pragma once

#include "ui/points/lists/IntegralTimePickerView.h"

#include <QObject>
#include <QString>

class PagedTableView;
class PagingController;
class QWidget;

// The exchange details of the points centre: exchanges of points for money page by page, filtered by a
// date range (the last three days unless one was picked), with the order actions of a shop assistant's
// rows: cancelling an exchange under review and confirming receipt of an approved one.
class ExchangeDetailList : public QObject, public IntegralTimePickerViewDelegate {
    Q_OBJECT
public:
    ExchangeDetailList(bool person, QWidget *tableParent);

    PagedTableView *tableView() const { return m_table; }
    PagingController *paging() const { return m_paging; }
    IntegralTimePickerView *timePicker() const { return m_picker; } // null until first opened

    // The first page with the default range (opening the tab).
    void loadDefaultRange();
    // The range of the last three days: start at 00:00:01 three days ago, end today at 23:59:59.
    static QString GetLastThreeDay();
    static QString Todaytime();

    void TimePickerAction();
    void RightButtonAction() override;
    // The order action of the row's record (by the row's tag).
    void StateAction(int row);

private:
    void request(const QString &start, const QString &end);
    void sendOrderAction(const QString &path, int row, const QJsonObject &record, bool cancel);
    void onOrderReply(int row, const QJsonObject &tapped, bool cancel, const QString &msg);

    bool m_person;
    PagingController *m_paging;
    PagedTableView *m_table;
    IntegralTimePickerView *m_picker = nullptr;
};
