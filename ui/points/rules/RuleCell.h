#pragma once

#include "platform/screens/TableViewCell.h"

#include <QJsonObject>

class QLabel;

// One row of the points rules: product name, pack size, manufacturer, whether the product counts as a
// single product, and the points a scan earns (a shop assistant's or a terminal's).
class RuleCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int Height = 141;
    static constexpr int MaxNameHeight = 60;
    static const QString Identifier; // "cell3"

    explicit RuleCell(QWidget *parent = nullptr);
    // A cell showing one record at the width.
    RuleCell(const QJsonObject &record, bool forShopAssistant, int width, QWidget *parent = nullptr);

    void setRecord(const QJsonObject &record, bool forShopAssistant, int width);

    QLabel *nameLabel() const { return m_name; }
    QLabel *pointsLabel() const { return m_points; }
    QLabel *switchLabel() const { return m_switch; }

    // The height the product name takes at the given width (bold 15), at most MaxNameHeight.
    static int nameHeight(const QString &name, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_name;
    QLabel *m_nameCaption;
    QLabel *m_spec;
    QLabel *m_enterprise;
    QLabel *m_switch;
    QLabel *m_coin;
    QLabel *m_points;
};
