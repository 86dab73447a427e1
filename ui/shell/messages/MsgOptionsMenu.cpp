/*
 * Builds and runs the long-press menu as a PopupView. buildPanel makes a header and one button per
 * menu entry, and an event filter lays them out on each panel resize and closes the menu on Esc.
 * sectionBtnTouch shows or closes the menu and relabels the star entry. A click goes through
 * selectRow, which reports the row and then closes the menu. The state list marks the last chosen
 * row, whose button reloadData draws with the pressed image.
 */
#include "MsgOptionsMenu.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

MsgOptionsMenu::MsgOptionsMenu(QObject *parent)
    : PopupView(parent)
    , m_menuArray{QStringLiteral("复制"), QStringLiteral("收藏"), QStringLiteral("删除"),
                  QStringLiteral("全部删除")}
    , m_stateArray{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")} {}

MsgOptionsMenu::~MsgOptionsMenu() = default;

void MsgOptionsMenu::sectionBtnTouch(qint64 collect) {
    // Whether the menu shows or hides depends on the popup's state. Either way the labels are
    // rebuilt afterwards, so the second entry follows the message's collect flag.
    if (state() != 0)
        showChooseListViewInSection();
    else
        hideExtendedChooseView();
    m_menuArray = {QStringLiteral("复制"), collect != 0 ? QStringLiteral("取消收藏") : QStringLiteral("收藏"),
                   QStringLiteral("删除"), QStringLiteral("全部删除")};
    reloadData();
}

void MsgOptionsMenu::showChooseListViewInSection() {
    show();
    view()->setFocusPolicy(Qt::StrongFocus);
    view()->setFocus(Qt::OtherFocusReason);
}

QRect MsgOptionsMenu::panelGeometry(const QSize &windowSize) const {
    const int rows = int(m_menuArray.size());
    const int w = windowSize.width();
    // Half the window wide and centred across, with the top a third of the way down the space the
    // rows leave. For 375×667 and four rows: x 93, y (667−160)/3 = 169, 187 wide, 160+44 = 204
    // high.
    return QRect(w / 4, (windowSize.height() - rows * RowHeight) / 3, w / 2, rows * RowHeight + HeaderHeight);
}

void MsgOptionsMenu::buildPanel(QWidget *panel) {
    m_tableView = panel;

    auto *header = new QLabel(QStringLiteral("请选择"), panel);
    header->setObjectName(QStringLiteral("menuHeader"));
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(
        QStringLiteral("color: white; font-size: 20px; font-weight: bold; background: rgb(225,64,64);"));
    // This width holds only until the panel's first resize, when the event filter spans the header
    // across the real width.
    header->setGeometry(0, 0, panelGeometry(QSize(375, 667)).width(), HeaderHeight);

    for (int row = 0; row < int(m_menuArray.size()); ++row) {
        auto *button = new QPushButton(panel);
        button->setObjectName(QStringLiteral("menuRow%1").arg(row));
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, row] { selectRow(row); });
        m_rows.append(button);
    }
    panel->installEventFilter(this);
    view()->installEventFilter(this);
    reloadData();
}

bool MsgOptionsMenu::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_tableView && event->type() == QEvent::Resize) {
        const int w = m_tableView->width();
        for (QLabel *header : m_tableView->findChildren<QLabel *>(QStringLiteral("menuHeader")))
            header->setGeometry(0, 0, w, HeaderHeight);
        for (int row = 0; row < int(m_rows.size()); ++row)
            m_rows[row]->setGeometry(0, HeaderHeight + row * RowHeight, w, RowHeight);
    }
    if (watched == view() && event->type() == QEvent::KeyPress && isShown() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        bgTappedAction();
        // Consumed, so the Esc that closed the menu goes no further.
        return true;
    }
    return PopupView::eventFilter(watched, event);
}

void MsgOptionsMenu::reloadData() {
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const QString image = m_stateArray.value(row) == QLatin1String("0")
                                  ? QStringLiteral(":/images/messages/menulist_press.png")
                                  : QStringLiteral(":/images/messages/menulist_normal.png");
        m_rows[row]->setText(m_menuArray.value(row));
        m_rows[row]->setStyleSheet(
            QStringLiteral("QPushButton { color: black; font-size: 17px; border: none; "
                           "border-image: url(%1); background: white; }")
                .arg(image));
    }
}

void MsgOptionsMenu::selectRow(int row) {
    if (row < 0 || row >= int(m_menuArray.size()))
        return;
    // The delegate hears the chosen row first, then CloseIndex from the close below. The list's
    // ChooseAtIndex ignores the latter in its default case.
    if (m_delegate)
        m_delegate->ChooseAtIndex(row);
    hideExtendedChooseView();
    for (int i = 0; i < int(m_stateArray.size()); ++i)
        m_stateArray[i] = i == row ? QStringLiteral("0") : QStringLiteral("1");
    reloadData();
}

void MsgOptionsMenu::bgTappedAction() {
    hideExtendedChooseView();
}

void MsgOptionsMenu::hideExtendedChooseView() {
    if (m_delegate)
        m_delegate->ChooseAtIndex(CloseIndex);
    if (state() != 0)
        return;
    hide();
}
