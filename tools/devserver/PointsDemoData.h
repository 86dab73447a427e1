#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class DemoData;

// One exchange of points for money as the exchange details list it.
struct ExchangeLog {
    int id = 0;
    QDateTime time;
    double points = 0;
    int state = 0; // 0 under review, 1 approved, 2 refused, 3 cancelled, 4 completed
    QString orderCode;

    QJsonObject record(double rate) const;
};

// What the points centre shows of one account beyond its available points (DemoData::balances).
struct PointsLedger {
    double dpBalance = 0; // single-product points
    double today = 0;
    double todayDp = 0;
    double all = 0;
    double allDp = 0;
    double converted = 0;
    double convertedDp = 0;
    double collected = 0;
    double collectedDp = 0;
    double cashCountIntegral = 0; // exchanged today
    QList<ExchangeLog> exchanges; // newest first
    QStringList pointsLogs;       // newest first
};

// A store of a chain headquarters that has no demo account of its own.
struct ChainStore {
    QString name;
    double base = 0;
    double baseDp = 0;
    double today = 0;
    double todayDp = 0;
    double freeze = 0;
    double freezeDp = 0;
    double all = 0;
    double allDp = 0;
};

// One collection of points from a chain store to its headquarters.
struct Collection {
    QString store;
    QString headquarters;
    QString storeUniqueId;        // the store's "unique_id" (empty for a store without an account)
    QString headquartersUniqueId; // the headquarters' "unique_id"
    double points = 0;
    double pointsDp = 0;
    QString operatorName;
    QDateTime time;

    QJsonObject record() const;
};

// The points programme's demo data beside the accounts: the rules catalogue, each account's ledger and the
// chain's stores and collections.
class PointsDemoData {
public:
    PointsDemoData();

    static constexpr double ExchangeRate = 0.01; // money per point
    static constexpr double SmallestExchange = 100;

    // The account's ledger, seeded on first use.
    PointsLedger &ledger(qint64 userId);
    int nextExchangeId() { return ++m_lastExchangeId; }
    // The stores of a headquarters (by its "unique_id") without accounts of their own, seeded on first use.
    QList<ChainStore> &chainStores(const QString &headquartersUniqueId, const QString &headquartersName);
    // Newest first.
    QList<Collection> collections;
    bool collectionsSeeded = false;

    // SMS codes sent, by phone number.
    QHash<QString, QString> smsCodes;

    // Every rule record, in catalogue order.
    const QJsonArray &rules() const { return m_rules; }
    // The rules whose field holds the text (all of them without a field).
    QJsonArray rulesMatching(const QString &field, const QString &text) const;

    // One page ("currentPage" from 1) of ten records and the page count.
    static QJsonArray page(const QJsonArray &records, int currentPage, int pageSize = 10);
    static int pageCount(const QJsonArray &records, int pageSize = 10);

private:
    void addRules();

    QJsonArray m_rules;
    QHash<qint64, PointsLedger> m_ledgers;
    QHash<QString, QList<ChainStore>> m_chainStores;
    int m_lastExchangeId = 0;
};
