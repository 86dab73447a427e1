#pragma once

#include "ui/points/lists/SearchPopupView.h"

#include <QObject>
#include <QString>

class PagedTableView;
class PagingController;
class QWidget;

// The paged points rules ("/mt/getMSCPLP") with their search by one product field. The points centre's
// rules tab and the rules screen both show it; they differ only in their messages.
class RuleList : public QObject, public SearchPopupDelegate {
    Q_OBJECT
public:
    enum class Place { CentreTab, RulesScreen };
    enum Mode { Plain = 0, Search = 1 };

    RuleList(Place place, QWidget *tableParent);

    PagedTableView *tableView() const { return m_table; }
    PagingController *paging() const { return m_paging; }
    SearchPopupView *searchView() const { return m_searchView; }

    // Page 1 of the plain list; a search shown before is replaced.
    void GetRule();
    // Page 1 of a search by request key.
    void SerachRule(const QString &key, const QString &value);
    // The search pop-up confirmed: field name as displayed and the searched text.
    void RightButtonAction(const QString &fieldName, const QString &value) override;
    // Opens the search pop-up with the place's title (closes it when it shows).
    void openSearch();

    bool ruleWithParm() const;
    QString ruleWithSearchkey() const { return m_searchKey; }
    QString ruleWithValue() const { return m_searchValue; }

    // "产品名称" -> "productsName", "生产企业" -> "productsEnterprise", "产品规格" -> "spec"; others
    // unchanged.
    static QString requestKey(const QString &fieldName);

private:
    void onReplied(int mode, bool success);
    void onFailed(int mode);

    Place m_place;
    PagingController *m_paging;
    PagedTableView *m_table;
    SearchPopupView *m_searchView;
    QString m_searchKey;
    QString m_searchValue;
};
