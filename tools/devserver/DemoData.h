#pragma once

#include <functional>

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

// One demo account of the development back end.
struct DemoAccount {
    QString phone;
    QString password;
    qint64 userId = 0;
    QString userType;     // "1" a shop assistant, "2" a terminal account
    QString type;         // terminal kind: 1, 2, 3, 4, 5 or 9 (a shop assistant: the kind of its store)
    QString name;         // the person's or the terminal's name
    QString terminalCode; // the terminal's code (a shop assistant: its store's)
    QString uniqueId;
    QString shopUuid;
    QString masterCode;  // a chain store: its headquarters' code
    QString collectCode; // a chain store collecting points to its headquarters
    QString collectId;
    QString province;
    QString city;
    QString county;
    QString address;
    double storeLatitude = 0;
    double storeLongitude = 0;
    bool detailsComplete = true; // false: the login answers "msg" "5"
    QString franchiseeId{};      // the distributor (a shop assistant: its store's); empty: none chosen yet
    QString licenceImg{};        // the back end's path of the licence photo; empty: none uploaded
    QString identity{};          // a shop assistant's ID number; empty: not given
    // What a terminal's registration typed of its record ("licence", "orgCode", "legalEntity",
    // "enterprise"); empty for the seeded accounts, whose records are made up.
    QJsonObject registered{};
};

// A distributor a terminal may choose.
struct DemoFranchisee {
    QString id;
    QString realname;
    bool acceptsTerminals = true; // false: a change to it is refused
};

// A pack of the points programme as the processed records name it; "0" is the back end's "not known".
struct DemoProduct {
    QString enterprise;
    QString name;
    QString spec;
    double grade = 0; // points per pack
};

// A code the back end has processed for a user: the points it earned, or why it earned none.
struct ProcessedCode {
    QString barCode;
    QDateTime time;
    int product = 0; // index into DemoData::products()
    int state = 1;   // 0 or 1 credited; any other value a warning
    QString msg;
    double grade = 0;
};

// The demo accounts and data the development back end serves. Every account shares one demo password.
class DemoData {
public:
    DemoData();

    static QString demoPassword() { return QStringLiteral("123456"); }

    const QList<DemoAccount> &accounts() const { return m_accounts; }
    const DemoAccount *findByPhone(const QString &phone) const;
    const DemoAccount *findById(qint64 userId) const;
    DemoAccount *findById(qint64 userId);
    // A newly registered account; it gets the next free user id, and accountAdded hears of it.
    DemoAccount &addAccount(DemoAccount account);
    std::function<void(const DemoAccount &)> accountAdded;

    const QList<DemoFranchisee> &franchisees() const { return m_franchisees; }
    const DemoFranchisee *findFranchisee(const QString &id) const;

    const QList<DemoProduct> &products() const { return m_products; }
    // The pack a code was printed on: every code names one product of the catalogue.
    int productForCode(const QString &barCode) const;

    // The codes processed for a user, newest first; the seeded ones lie within the last ten days of the
    // clock at construction.
    const QList<ProcessedCode> &processedCodes(qint64 userId) const;
    void addProcessedCode(qint64 userId, const ProcessedCode &code);
    // Whether the user has handed the code in before (looked up in an index, not in the list).
    bool hasProcessed(qint64 userId, const QString &barCode) const;

    // A terminal's record beyond what its account holds ("licence", "taxId", "orgCode", "legalEntity",
    // "entityIdentity", "monopolizeManager", "enterprise", "businessLicence", "entityMobile"): what its
    // registration typed, or, for a seeded terminal, a record made up from its user id; kept for the run.
    QJsonObject &shopDetails(const DemoAccount &account);
    // The SMS codes handed out and not yet used, by phone.
    QHash<QString, QString> smsCodes;
    // A new code for the phone, kept in smsCodes and printed (the development back end sends no SMS).
    QString issueSmsCode(const QString &phone);
    // Available points per user id.
    QHash<qint64, double> balances;

    // The version the version check offers (31 offers nothing to a current client) and its address.
    int offeredVersion = 31;
    QString updateUrl;

private:
    void addAccounts();
    void addCatalogue();
    void seedProcessedCodes();
    static QJsonObject seededShopDetails(const DemoAccount &account);

    QList<DemoAccount> m_accounts;
    QHash<qint64, QList<ProcessedCode>> m_processedCodes;
    QHash<qint64, QSet<QString>> m_processedIndex;
    QHash<qint64, QJsonObject> m_shopDetails;
    QList<DemoFranchisee> m_franchisees;
    QList<DemoProduct> m_products;
};
