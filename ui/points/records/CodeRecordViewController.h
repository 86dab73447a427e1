#pragma once

#include "CodeRecordDayModel.h"
#include "platform/screens/ViewController.h"
#include "store/CodeRecord.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QStringList>

class CodeRecordTable;
class PullToRefresh;

class QPushButton;
class QScrollArea;
class QVariantAnimation;

// The scan records: three pages side by side in a horizontal pager - the unsent and the sent records of the
// last seven days from the local database, and the records the back end has processed ("/mt/r") - each
// grouped in collapsible day sections. From the unsent page every unsent record is uploaded in one request.
class CodeRecordViewController : public ViewController {
    Q_OBJECT
public:
    enum Page { UnsentPage = 0, SentPage = 1, ProcessedPage = 2 };

    explicit CodeRecordViewController(QWidget *parent = nullptr);
    ~CodeRecordViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Page selection (page buttons, pager scrolling, pull-to-refresh).
    void UnSendCodeAction();
    void IsSendCodeAction();
    void WebCodeAction();
    // "上传条码": uploads every unsent record of the user and terminal, after a confirmation.
    void SendCodeAction();
    // Reload the unsent or the sent page from the database.
    void UnTableViewData();
    void IsTableViewData();
    // Header taps: toggle a section of page 0, 1 or 2.
    void UnHeaderClick(int section);
    void IsHeaderClick(int section);
    void ReHeaderClick(int section);
    // Pull-to-refresh of the unsent page, and its end.
    void startRefresh();
    void LoadData();
    // The pager came to rest: selects the page it shows.
    void scrollViewDidEndDecelerating();

    // Today and the six calendar days before it by Clock::now(), today first, as "yyyy-MM-dd".
    static QStringList GetLastSevenDay();
    // "yyyy-MM-dd HH:mm:ss" (leading zeros optional) -> "yyyy-MM-dd"; empty for a text of any other form.
    static QString TurnDate(const QString &time);

    int btnTag() const { return m_btnTag; }
    CodeRecordDayModel *pageModel(Page page) const;
    CodeRecordTable *tableView(Page page) const;
    QLabel *emptyImage(Page page) const;
    QPushButton *pageButton(Page page) const;
    QLabel *reIntegralLabel() const { return m_reIntegralLabel; }
    QLabel *alertLabel() const { return m_alertLabel; } // the banner; null once it has gone
    PullToRefresh *refreshControl() const { return m_refreshControl; }
    QScrollArea *scrollView() const { return m_scrollView; }
    QJsonArray disposeArray() const { return m_disposeArray; }
    QList<CodeRecord> unSendArray() const { return m_unSendArray; }

signals:
    void pageReloaded(CodeRecordViewController::Page page); // a page shows what the database holds (tests)

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct PageView {
        CodeRecordDayModel *model = nullptr;
        CodeRecordTable *table = nullptr;
        QLabel *emptyImage = nullptr;
        QPushButton *button = nullptr;
    };

    void initdata();
    void initview();
    CodeRecordTable *makeTable(Page page, QWidget *parent, int tag);
    void makeBanner();
    void layoutPages();
    void selectPage(Page page);
    void scrollToPage(Page page, bool animated);
    void reloadFromDatabase(Page page, int state);
    void readMoreRecords(Page page, int generation, int section, int from, int to);
    void placeEmptyImage(Page page);
    void headerClicked(Page page, int section);
    // What a "/mt/r" reply holds for the page.
    struct ProcessedReply {
        bool success = false;
        QJsonArray codes;
        QString integral;
        QList<CodeRecordDayModel::Day> days;
    };
    static ProcessedReply processedReply(const QString &text, const QStringList &keys);
    void requestProcessedRecords();
    void readProcessedRecords(const QString &text);
    void uploadUnsentRecords();
    QJsonObject uploadSessionFields() const;

    PageView m_pages[3];
    QWidget *m_bottomView = nullptr;
    QScrollArea *m_scrollView = nullptr;
    QWidget *m_pagerContent = nullptr;
    QWidget *m_reContainer = nullptr;
    QLabel *m_reIntegralLabel = nullptr;
    QPointer<QLabel> m_alertLabel;
    PullToRefresh *m_refreshControl = nullptr;
    QPointer<QVariantAnimation> m_pagerAnimation;
    int m_btnTag = UnsentPage;
    QList<CodeRecord> m_unSendArray;
    QJsonArray m_disposeArray;
};
