#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class DemoData;

// The points programme's demo data beside the accounts: the rules catalogue.
class PointsDemoData {
public:
    PointsDemoData();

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
};
