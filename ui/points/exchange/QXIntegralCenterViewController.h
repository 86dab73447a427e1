#pragma once

#include "QXIntegralCenterModel.h"
#include "QXIntegralCenterTableViewHeader.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QScrollArea;
class QVBoxLayout;
class ViewController;

// The personal exchange of points for money, inside the points centre of a shop assistant: it fills the
// table (a scroll area) the points centre gives it with the header and six rows, sends the SMS code and
// the exchange, and opens the exchange notice and the user terms through the points centre's stack.
class QXIntegralCenterViewController : public QObject, public QXIntegralCenterTableViewHeaderDelegate {
    Q_OBJECT
public:
    QXIntegralCenterViewController(QScrollArea *tableView, ViewController *parentScreen);
    ~QXIntegralCenterViewController() override;

    // Replaces the points record and redraws the panel.
    void setIntegralDic(const QJsonObject &record);
    QJsonObject integralDic() const { return m_integralDic; }
    void getPersonIntegral();

    double exchangeMoney() const { return m_exchangeMoney; }
    QXIntegralCenterTableViewHeader *tableHeaderView() const { return m_header; }
    QList<QXIntegralCenterModel> dataSource() const { return m_dataSource; }
    // The value each row shows, in order (empty before the first record).
    QStringList rowValues() const;

    void headerViewOnExchangeClicked(QXIntegralCenterTableViewHeader *header) override;
    void headerViewOnProtocalClicked(QXIntegralCenterTableViewHeader *header) override;
    void headerViewOnIntegralInfoIconClicked(QXIntegralCenterTableViewHeader *header) override;
    void headerViewOnGetVerifyCodeClicked(QXIntegralCenterTableViewHeader *header) override;

private:
    void textFieldDidChanged();
    void reloadData();
    QString valueOf(const QXIntegralCenterModel &row) const;
    QString record(const char *key) const;

    QPointer<QScrollArea> m_tableView;
    QPointer<ViewController> m_parentScreen;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    QXIntegralCenterTableViewHeader *m_header;
    QList<QWidget *> m_cells;
    QList<QXIntegralCenterModel> m_dataSource;
    QJsonObject m_integralDic;
    double m_exchangeMoney = 0;
};
