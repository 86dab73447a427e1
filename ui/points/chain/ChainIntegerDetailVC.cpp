/*
 * Shows one store record passed in through setDict: the wrapped store name at the top, then eight
 * caption and value rows, with the single-product figures first, each row 40 high and starting 15
 * below the name. viewDidLoad paints the page white and builds the labels once, so the dict has to
 * be set before the view loads. values() reads the eight value labels back in row order.
 */
#include "ChainIntegerDetailVC.h"

#include "ChainText.h"

#include <QLabel>

ChainIntegerDetailVC::ChainIntegerDetailVC(QWidget *parent)
    : ViewController(parent) {}

void ChainIntegerDetailVC::viewDidLoad() {
    setTitle(QStringLiteral("门店积分详情"));
    installStandardBackButton();
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    addLables();
}

void ChainIntegerDetailVC::addLables() {
    const int w = 375;
    const QString name = ChainText::value(m_dict, "shopName");
    // The name column is w - 108 = 267 wide at the fixed width of 375. Its wrapped height at 17
    // bold also sets the caption's height and pushes every row below it down.
    const int height = ChainText::fittedHeight(name, w - 108, 17, true);
    m_name = ChainText::nameLabel(name, QRect(100, 15, w - 108, height), 17, this);
    ChainText::label(QStringLiteral("门店名称 :"), QRect(8, 15, 90, height), 17, this, true)
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const std::pair<const char *, const char *> rows[] = {
        {"单品可用积分 :", "baseDpIntegral"},   {"单品今日积分 :", "todayDpIntegral"},
        {"单品冻结积分 :", "freezeDpIntegral"}, {"单品累计积分 :", "allDpIntegral"},
        {"非单品可用积分 :", "baseIntegral"},   {"非单品今日积分 :", "todayIntegral"},
        {"非单品冻结积分 :", "freezeIntegral"}, {"非单品累计积分 :", "allIntegral"},
    };
    // A one-line name 20 high gives top = 15 + 20 + 15 = 50, so row 0 sits at 50 and row 7 at 50 +
    // 7 * 40 = 330.
    const int top = 15 + height + 15;
    for (int index = 0; index < 8; ++index) {
        QLabel *caption = ChainText::label(QString::fromUtf8(rows[index].first),
                                           QRect(8, top + index * 40, 150, 40), 16, this);
        // Captions get tags 10 to 17 and values get tags 0 to 7, so a tag tells caption from value
        // and also gives the row.
        caption->setProperty("tag", index + 10);
        // A missing, null or empty figure shows as 0.00.
        QLabel *value = ChainText::label(ChainText::value(m_dict, rows[index].second, QStringLiteral("0.00")),
                                         QRect(100, top + index * 40, w - 108, 40), 15, this);
        value->setProperty("tag", index);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet(QStringLiteral("color: red; font-size: 15px;"));
        m_values.append(value);
    }
}

QStringList ChainIntegerDetailVC::values() const {
    QStringList texts;
    for (QLabel *label : m_values)
        texts << label->text();
    return texts;
}
