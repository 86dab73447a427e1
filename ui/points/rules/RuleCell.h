#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;

// One row of the points rules: product name, pack size, manufacturer, whether the product counts as a
// single product, and the points a scan earns (a shop assistant's or a terminal's).
class RuleCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 141;
    static constexpr int MaxNameHeight = 60;

    RuleCell(const QJsonObject &record, bool forShopAssistant, int width, QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QLabel *pointsLabel() const { return m_points; }
    QLabel *switchLabel() const { return m_switch; }

    // The height the product name takes at the given width (bold 15), at most MaxNameHeight.
    static int nameHeight(const QString &name, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_name = nullptr;
    QLabel *m_points = nullptr;
    QLabel *m_switch = nullptr;
};
