/*
 * Shows five exchange limits as a stack of fixed-height rows in a table widget. The values are
 * copied from the public string members when viewDidLoad runs, so they must be set before then;
 * later changes to the members do not reach the rows.
 */
#include "ConvertNoticeViewController.h"

#include "ConvertNoticeTableViewCell.h"

#include <QVBoxLayout>

ConvertNoticeViewController::ConvertNoticeViewController(QWidget *parent)
    : ViewController(parent) {}

void ConvertNoticeViewController::viewDidLoad() {
    setTitle(QStringLiteral("兑换须知"));
    installStandardBackButton();
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(223, 223, 223));
    setPalette(background);

    m_table = new QWidget(this);
    m_table->setObjectName(QStringLiteral("convertTableView"));
    m_table->setProperty("tag", 3);
    // The table takes no mouse events, so presses fall through to the screen beneath.
    m_table->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_table->setAutoFillBackground(true);
    QPalette tableBackground = m_table->palette();
    tableBackground.setColor(QPalette::Window, QColor(231, 231, 231));
    m_table->setPalette(tableBackground);
    auto *layout = new QVBoxLayout(m_table);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("兑换比率 ："), convertRate},
        {QStringLiteral("最小兑换积分 ："), minOfConvert},
        {QStringLiteral("单笔最大兑换积分 ："), dayOfMinConvert},
        {QStringLiteral("单日最大兑换积分 ："), dayOfMaxConvert},
        {QStringLiteral("当月最大兑换积分 ："), monthMaxMoney},
    };
    for (const auto &[name, value] : rows)
        layout->addWidget(new ConvertNoticeTableViewCell(name, value, m_table));
    // The stretch keeps the rows at the top, each at its fixed height.
    layout->addStretch();
    placeTable();
}

void ConvertNoticeViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    placeTable();
}

// Runs from viewDidLoad and on every resize. Before viewDidLoad m_table is null and nothing is
// placed. For example, a 667-high window gives a 617-high table.
void ConvertNoticeViewController::placeTable() {
    // The table runs to the screen's height less 50; below its five rows it shows its own grey.
    if (m_table)
        m_table->setGeometry(0, 0, width(), window()->height() - 50);
}
