/*
 * Shows a terminal's balances in two groups of captioned rows, with five rows per group for
 * isChainKind kinds and four otherwise, the second group being single-item points; kinds 2 and 3
 * also get two buttons underneath. Captions and group icons are built once by addLables, value
 * labels are rebuilt from the reply's keys by createIntergerLable, and layoutRows places
 * everything from rowY and a fixed screen height. The constructor passes an empty object so zeros
 * show until the first reply arrives.
 */
#include "TerminalIntegralPanel.h"

#include "ui/points/lists/PointsArtwork.h"
#include "ui/shell/common/JsonText.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int Top = 12;
constexpr int GroupGap = 10;

int screenHeight() {
    // The height is fixed at 667, so sizesFor always returns the tier up to 700: {16, 19, 17, 34,
    // 15}.
    return 667;
}

struct Sizes {
    int name;
    int nameBold;
    int value;
    int buttonHeight;
    int buttonTitle;
};

// Picks font sizes and the button height by screen height, in four tiers split at 500, 600 and
// 700.
Sizes sizesFor(int height) {
    if (height < 500)
        return {13, 15, 13, 26, 13};
    if (height <= 600)
        return {15, 18, 16, 30, 15};
    if (height <= 700)
        return {16, 19, 17, 34, 15};
    return {17, 20, 18, 40, 17};
}
} // namespace

TerminalIntegralPanel::TerminalIntegralPanel(int kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind) {
    setObjectName(QStringLiteral("integralView"));
    if (isChainKind(kind)) {
        m_captions = {QStringLiteral("非单品积分:"),   QStringLiteral("今日积分:"),
                      QStringLiteral("累计积分:"),     QStringLiteral("累计兑换积分:"),
                      QStringLiteral("累计归集积分:"), QStringLiteral("单品积分:"),
                      QStringLiteral("今日积分:"),     QStringLiteral("累计积分:"),
                      QStringLiteral("累计兑换积分:"), QStringLiteral("累计归集积分:")};
        m_keys = {QStringLiteral("baseIntegral"),         QStringLiteral("todayIntegral"),
                  QStringLiteral("allIntegral"),          QStringLiteral("convertAllIntegral"),
                  QStringLiteral("collectAllIntegral"),   QStringLiteral("baseDpIntegral"),
                  QStringLiteral("todayDpIntegral"),      QStringLiteral("allDpIntegral"),
                  QStringLiteral("dpconvertAllIntegral"), QStringLiteral("dpcollectAllIntegral")};
    } else {
        m_captions = {QStringLiteral("非单品积分:"), QStringLiteral("今日积分:"),
                      QStringLiteral("累计积分:"),   QStringLiteral("累计兑换积分:"),
                      QStringLiteral("单品积分:"),   QStringLiteral("今日积分:"),
                      QStringLiteral("累计积分:"),   QStringLiteral("累计兑换积分:")};
        m_keys = {QStringLiteral("baseIntegral"),   QStringLiteral("todayIntegral"),
                  QStringLiteral("allIntegral"),    QStringLiteral("convertAllIntegral"),
                  QStringLiteral("baseDpIntegral"), QStringLiteral("todayDpIntegral"),
                  QStringLiteral("allDpIntegral"),  QStringLiteral("dpconvertAllIntegral")};
    }
    // The buttons are made before createIntergerLable, because its layoutRows call positions them.
    addLables();

    const Sizes sizes = sizesFor(screenHeight());
    auto makeButton = [&](bool detail) {
        auto *button = new QPushButton(this);
        button->setObjectName(detail ? QStringLiteral("detailButton") : QStringLiteral("postIntergerButton"));
        button->setIcon(QIcon(PointsArtwork::chainButtonIcon(detail)));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; border: none; border-radius: 4px; "
                           "font-size: %1px; background: %2; padding-right: 10px; }")
                .arg(sizes.buttonTitle)
                .arg(detail ? QStringLiteral("rgb(34,99,199)") : QStringLiteral("rgb(255,64,64)")));
        return button;
    };
    m_left = makeButton(false);
    m_right = makeButton(true);
    // Only kinds 2 and 3 get button titles; every other kind hides both buttons.
    if (kind == 2) {
        m_left->setText(QStringLiteral("门店积分"));
        m_right->setText(QStringLiteral("归集明细"));
    } else if (kind == 3) {
        m_left->setText(QStringLiteral("积分归集"));
        m_right->setText(QStringLiteral("归集明细"));
    } else {
        m_left->hide();
        m_right->hide();
    }
    connect(m_left, &QPushButton::clicked, this, &TerminalIntegralPanel::clickPostAndDoorButton);
    connect(m_right, &QPushButton::clicked, this, &TerminalIntegralPanel::clickDetailButton);
    createIntergerLable({});
}

double TerminalIntegralPanel::rowStep() const {
    const int h = screenHeight();
    // Non-chain rows step 667 / 15 ≈ 44.47; chain rows step 667 / 16 ≈ 41.69 because there are
    // more of them.
    if (!isChainKind(m_kind))
        return h / 15.0;
    return h < 500 ? h / 17.0 : h / 16.0;
}

int TerminalIntegralPanel::rowY(int index) const {
    const int group = int(m_captions.size()) / 2;
    // With 10 chain captions the group size is 5; row 6 sits at 12 + int(6 * 41.69) + 10 = 12 +
    // 250 + 10 = 272, the 10 being the gap before the second group.
    return Top + int(index * rowStep()) + (index >= group ? GroupGap : 0);
}

void TerminalIntegralPanel::addLables() {
    const Sizes sizes = sizesFor(screenHeight());
    const int group = int(m_captions.size()) / 2;
    for (int index = 0; index < m_captions.size(); ++index) {
        // The first row of each group is bold and gets an icon, so m_icons has exactly two
        // entries.
        const bool head = index == 0 || index == group;
        auto *name = new QLabel(m_captions.at(index), this);
        name->setStyleSheet(QStringLiteral("color: black; font-size: %1px; %2")
                                .arg(head ? sizes.nameBold : sizes.name)
                                .arg(head ? QStringLiteral("font-weight: bold;") : QString()));
        m_names.append(name);
        if (head) {
            auto *icon = new QLabel(this);
            icon->setPixmap(PointsArtwork::groupIcon(index == group));
            m_icons.append(icon);
        }
    }
}

void TerminalIntegralPanel::createIntergerLable(const QJsonObject &integralDic) {
    // The old value labels are deleted first, so repeated replies do not pile up labels.
    qDeleteAll(m_values);
    m_values.clear();
    const Sizes sizes = sizesFor(screenHeight());
    for (int index = 0; index < m_keys.size(); ++index) {
        QString text = JsonText::text(integralDic.value(m_keys.at(index)));
        // A missing or empty key shows "0.00".
        if (text.isEmpty())
            text = QStringLiteral("0.00");
        auto *value = new QLabel(text, this);
        value->setTextFormat(Qt::PlainText);
        value->setProperty("tag", 100 + index);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet(QStringLiteral("color: red; font-size: %1px;").arg(sizes.value));
        value->show();
        m_values.append(value);
    }
    layoutRows();
}

QStringList TerminalIntegralPanel::values() const {
    QStringList texts;
    for (QLabel *label : m_values)
        texts << label->text();
    return texts;
}

void TerminalIntegralPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutRows();
}

void TerminalIntegralPanel::layoutRows() {
    const int w = width();
    const int step = int(rowStep());
    const int group = int(m_captions.size()) / 2;
    for (int index = 0; index < m_names.size(); ++index) {
        const bool head = index == 0 || index == group;
        m_names.at(index)->setGeometry(head ? 30 : 36, rowY(index), 130, step);
        // Guarded because the value labels can be fewer than the captions.
        if (index < m_values.size())
            m_values.at(index)->setGeometry(140, rowY(index), w - 140 - 14, step);
    }
    for (int index = 0; index < m_icons.size(); ++index)
        m_icons.at(index)->setGeometry(8, rowY(index * group) + (step - 18) / 2, 18, 18);
    const int h = screenHeight();
    // For a chain kind, 667 * 10 / 16 = 416, but after the last row rowY(10) + 10 = 12 + 416 + 10
    // + 10 = 448, so the max places the buttons at 448.
    const int buttonY = h < 500 ? h * 10 / 17 : h * 10 / 16;
    const int buttonHeight = sizesFor(h).buttonHeight;
    m_left->setGeometry(20, std::max(buttonY, rowY(int(m_captions.size())) + 10), w / 2 - 27, buttonHeight);
    m_right->setGeometry(w / 2 + 7, m_left->y(), w / 2 - 27, buttonHeight);
}

void TerminalIntegralPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(225, 225, 225), 0.5));
    const int group = int(m_captions.size()) / 2;
    // The divider sits halfway into the gap above the second group.
    const qreal y = rowY(group) - GroupGap / 2.0;
    painter.drawLine(QPointF(8, y), QPointF(width() - 8, y));
}
