#pragma once

#include "net/BaseEngine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

// The paging of one list, independent of its widgets: the page number, the load guard, whether more pages
// remain and the records received so far. Page 1 replaces the records, later pages append.
//
// Every request carries the page it asked for and a generation; a reply to a request that a newer one
// (a search, a filter, a tab switch) has superseded is dropped. A load-more that fails, or that the back
// end refuses, gives its page back, so a retry asks for the same page again; a first page that fails leaves
// no more pages to ask for.
class PagingController : public QObject {
    Q_OBJECT
public:
    // Where a list's reply keeps its records and its page count.
    enum class ReplyKeys {
        DataList, // "dataList" and "totalPage"; "result" is not read
        Obj,      // "obj" and "totalpage"; the records count only when "result" is "success"
    };

    struct Config {
        QString path;
        ReplyKeys keys = ReplyKeys::Obj;
        bool sendsShowCount = false; // "showCount" "10"
        // The list's own fields, read at each request (session keys).
        std::function<QJsonObject()> baseFields;
    };

    // What became of one reply, for the screen's messages.
    struct Reply {
        int page = 1;
        int mode = 0;         // the mode of the load that asked for it
        bool success = false; // "result" is "success"
        QJsonObject object;   // the whole reply
    };

    using Sender = std::function<void(const QString &path, const QJsonObject &fields, QObject *context,
                                      BaseEngine::Completion completion, BaseEngine::ErrorHandler error)>;

    explicit PagingController(Config config, QObject *parent = nullptr);

    // Sends through the application's engine with the signing header of a logged-in user unless set.
    void setSender(Sender sender) { m_sender = std::move(sender); }

    // Page 1 with the filter fields; the filter and the mode (the caller's own tag: plain list, search, date
    // range) stay for the load-more pages. Supersedes a request still running.
    void loadFirstPage(const QJsonObject &filter = {}, int mode = 0);
    // The next page with the filter of the first page; false (nothing sent) while a request runs or when no
    // more pages remain.
    bool loadMore();

    int pageNo() const { return m_pageNo; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loading && m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    void setHasMore(bool hasMore);
    int mode() const { return m_mode; }
    QJsonObject filter() const { return m_filter; }

    const QJsonArray &records() const { return m_records; }
    int count() const { return int(m_records.size()); }
    void replaceRecord(int index, const QJsonValue &record);
    void clearRecords();

    const Config &config() const { return m_config; }

    // The page count of a reply value, read by the legacy number reader: a number or its text, clamped to
    // the range of int; anything else (missing included) is 0.
    static int pageCount(const QJsonValue &value);

signals:
    void loadStarted(bool more);
    void replied(const PagingController::Reply &reply);
    void failed(int page, int mode, const NetworkError &error);
    // What happened to the records; each is followed by changed().
    void recordsReset();                        // all of them replaced (a first page, cleared)
    void recordsAppended(int first, int count); // a later page
    void recordReplaced(int index);
    // Records, loading state or the more-pages state changed.
    void changed();

private:
    void send();
    void onReply(int generation, int page, const QJsonValue &value);
    void onError(int generation, int page, const NetworkError &error);
    void defaultSend(const QString &path, const QJsonObject &fields, QObject *context,
                     BaseEngine::Completion completion, BaseEngine::ErrorHandler error);

    Config m_config;
    Sender m_sender;
    QJsonObject m_filter;
    QJsonArray m_records;
    int m_mode = 0;
    int m_pageNo = 1;
    int m_generation = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_hasMore = false;
};
