#pragma once

#include <QJsonObject>
#include <QList>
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
};

// The demo accounts and data the development back end serves. Every account shares one demo password.
class DemoData {
public:
    DemoData();

    static QString demoPassword() { return QStringLiteral("123456"); }

    const QList<DemoAccount> &accounts() const { return m_accounts; }
    const DemoAccount *findByPhone(const QString &phone) const;
    const DemoAccount *findById(qint64 userId) const;

    // The version the version check offers (31 offers nothing to a current client) and its address.
    int offeredVersion = 31;
    QString updateUrl;

private:
    QList<DemoAccount> m_accounts;
};
