/*
 * Runs one list's paged requests: loadFirstPage and loadMore set the page and call send, which
 * builds the request fields and posts them through the injected sender or the application engine.
 * Each request captures its page and a fresh generation, and onReply and onError drop any answer
 * whose generation is no longer current. Replies replace or append records and recompute hasMore
 * from the reply's page count. They then report through the records signals, then changed, then
 * replied or failed.
 */
#include "PagingController.h"

#include "app/AppDelegate.h"
#include "core/LegacyNumber.h"

#include <QTimer>

namespace {
const QString Success = QStringLiteral("success");
} // namespace

PagingController::PagingController(Config config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config)) {}

int PagingController::pageCount(const QJsonValue &value) {
    // Numbers and numeric text go through LegacyNumber; any other JSON type counts as zero pages.
    if (value.isDouble() || value.isString())
        return LegacyNumber::intValue(value.toVariant());
    return 0;
}

void PagingController::setHasMore(bool hasMore) {
    // Setting the same value emits nothing.
    if (m_hasMore == hasMore)
        return;
    m_hasMore = hasMore;
    emit changed();
}

void PagingController::replaceRecord(int index, const QJsonValue &record) {
    if (index < 0 || index >= m_records.size())
        return;
    m_records[index] = record;
    emit recordReplaced(index);
    emit changed();
}

void PagingController::clearRecords() {
    m_records = QJsonArray();
    emit recordsReset();
    emit changed();
}

void PagingController::loadFirstPage(const QJsonObject &filter, int mode) {
    // No loading guard here: send bumps the generation, so a reply to any earlier request is
    // dropped.
    m_filter = filter;
    m_mode = mode;
    m_pageNo = 1;
    m_loadingMore = false;
    send();
    emit loadStarted(false);
    emit changed();
}

bool PagingController::loadMore() {
    if (m_loading || !m_hasMore)
        return false;
    // The page is advanced before sending; a failure or refusal for this page lowers it back.
    ++m_pageNo;
    m_loadingMore = true;
    send();
    emit loadStarted(true);
    emit changed();
    return true;
}

void PagingController::send() {
    m_loading = true;
    const int generation = ++m_generation;
    const int page = m_pageNo;
    QJsonObject fields = m_config.baseFields ? m_config.baseFields() : QJsonObject();
    fields.insert(QStringLiteral("currentPage"), QString::number(page));
    if (m_config.sendsShowCount)
        fields.insert(QStringLiteral("showCount"), QStringLiteral("10"));
    // Filter fields go in last, so a filter field with the same key as a base field, currentPage
    // or showCount overrides it.
    for (auto it = m_filter.constBegin(); it != m_filter.constEnd(); ++it)
        fields.insert(it.key(), it.value());

    auto completion = [this, generation, page](const QJsonValue &value) { onReply(generation, page, value); };
    auto error = [this, generation, page](const NetworkError &failure) {
        onError(generation, page, failure);
    };
    if (m_sender)
        m_sender(m_config.path, fields, this, completion, error);
    else
        defaultSend(m_config.path, fields, this, completion, error);
}

void PagingController::defaultSend(const QString &path, const QJsonObject &fields, QObject *context,
                                   BaseEngine::Completion completion, BaseEngine::ErrorHandler error) {
    BaseEngine *engine = AppDelegate::sharedEngine();
    if (!engine) {
        // Without an engine the failure is still delivered later through the event loop, bound to
        // context, like a network reply.
        QTimer::singleShot(0, context, [error] {
            error(NetworkError{NetworkError::Kind::Local, 0, QStringLiteral("no engine")});
        });
        return;
    }
    engine->postEncrypted(path, fields, BaseEngine::SignVariant::LoginSuccess, context, std::move(completion),
                          std::move(error));
}

void PagingController::onReply(int generation, int page, const QJsonValue &value) {
    if (generation != m_generation)
        return; // superseded by a newer request
    const QJsonObject object = value.toObject();
    const bool success = object.value(QStringLiteral("result")).toString() == Success;
    const bool dataList = m_config.keys == ReplyKeys::DataList;
    const bool takesRecords = dataList || success;
    // Example: with 20 records, page 3 brings 10 more: before is 20 and recordsAppended(20, 10)
    // follows; page 1 counts from 0 because it replaces.
    const qsizetype before = page == 1 ? 0 : m_records.size();
    if (takesRecords) {
        const QJsonArray received =
            object.value(dataList ? QStringLiteral("dataList") : QStringLiteral("obj")).toArray();
        if (page == 1) {
            m_records = received;
        } else {
            for (const QJsonValue &record : received)
                m_records.append(record);
        }
    }
    // A page the back end refused is asked again by the next tap.
    if (!dataList && !success && page > 1 && m_pageNo == page)
        --m_pageNo;
    m_loading = false;
    m_loadingMore = false;
    // Example: page 2 with a page count of "3" leaves more; page 3 of 3 does not. A missing count
    // reads as 0, so no more pages.
    m_hasMore = m_pageNo <
                pageCount(object.value(dataList ? QStringLiteral("totalPage") : QStringLiteral("totalpage")));
    if (takesRecords && page == 1)
        emit recordsReset();
    else if (takesRecords && m_records.size() > before)
        emit recordsAppended(int(before), int(m_records.size() - before));
    emit changed();
    emit replied(Reply{page, m_mode, success, object});
}

void PagingController::onError(int generation, int page, const NetworkError &error) {
    if (generation != m_generation)
        return;
    m_loading = false;
    m_loadingMore = false;
    // The page that failed is asked again by the next tap. A first page that failed leaves no page count
    // for its filter: no load-more row may ask for a second page of it.
    if (page > 1 && m_pageNo == page)
        --m_pageNo;
    else if (page == 1)
        m_hasMore = false;
    emit changed();
    emit failed(page, m_mode, error);
}
