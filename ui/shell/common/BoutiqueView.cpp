/*
 * A popup for choosing a franchisee from a JSON array. BtnTouchShow fills the title, the list and
 * the prompt. The menu button toggles a list that hangs below the field, and a tapped row puts its
 * "realname" into the field. Confirm posts the chosen row's "id" to "/mt/changeFranchisees";
 * success closes the popup and calls the delegate's ClickButton, while failure shows the reply's
 * message and calls BoutiqueReload. m_menuShow is 0 while the list shows and -1 while it is
 * folded.
 */
#include "BoutiqueView.h"

#include "JsonText.h"
#include "Utils.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/DragScroll.h"
#include "platform/overlays/ProgressHUD.h"

#include <QEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Also a marker: while the field shows this text, confirming does nothing.
const QString BoutiqueView::Prompt = QStringLiteral("请选择专营商");

namespace {

// Sets both the row size hint and the list's height per entry.
constexpr int RowHeight = 30;
const QString RedColour = QStringLiteral("rgb(225,64,64)");

} // namespace

BoutiqueView::BoutiqueView(QObject *parent)
    : PopupView(parent) {}

BoutiqueView::~BoutiqueView() = default;

QRect BoutiqueView::panelGeometry(const QSize &windowSize) const {
    const double w = windowSize.width();
    const double h = windowSize.height();
    // The panel is w/1.3 wide, a quarter of the height tall, and centred. For a 390x844 window
    // that is 300x211 at (45, 316.5), rounded by toRect.
    return QRectF((w - w / 1.3) / 2, h / 2 - h / 8, w / 1.3, h / 4).toRect();
}

void BoutiqueView::buildPanel(QWidget *panel) {
    m_mainView = panel;

    m_titleLabel = new QLabel(panel);
    m_titleLabel->setObjectName(QStringLiteral("boutiqueTitle"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(
        QStringLiteral("color: white; font-size: 17px; font-weight: bold; background: %1;").arg(RedColour));

    m_confirmButton = new QPushButton(QStringLiteral("确定"), panel);
    m_confirmButton->setObjectName(QStringLiteral("boutiqueConfirm"));
    m_confirmButton->setCursor(Qt::PointingHandCursor);
    m_confirmButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-size: 14px; border: none; "
                       "border-radius: 2px; background: %1; } "
                       "QPushButton:pressed { background: rgb(190,50,50); }")
            .arg(RedColour));
    connect(m_confirmButton, &QPushButton::clicked, this, &BoutiqueView::MakeSureAction);

    m_centerView = new QWidget(panel);
    m_centerView->setObjectName(QStringLiteral("boutiqueCenter"));
    m_centerView->setAttribute(Qt::WA_StyledBackground);
    m_centerView->setStyleSheet(QStringLiteral("#boutiqueCenter { background: white; }"));

    m_textfield1 = new QLineEdit(m_centerView);
    m_textfield1->setObjectName(QStringLiteral("textfield1"));
    m_textfield1->setFrame(false);
    // The field only displays; with no focus and no mouse input, taps reach the centre view, and
    // the 30-pixel right margin leaves room for the menu button.
    m_textfield1->setReadOnly(true);
    m_textfield1->setFocusPolicy(Qt::NoFocus);
    m_textfield1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textfield1->setTextMargins(6, 0, 30, 0);
    m_textfield1->setStyleSheet(QStringLiteral("QLineEdit { font-size: 15px; color: #333333; "
                                               "border-image: url(:/images/home/ruletextfield.png) 6 6 6 6; "
                                               "border-width: 6px; padding: 0; }"));
    m_textfield1->setText(Prompt);

    m_menuButton = new QPushButton(m_centerView);
    m_menuButton->setObjectName(QStringLiteral("boutiqueMenu"));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    m_menuButton->setIcon(QIcon(QStringLiteral(":/images/home/rulemenu.png")));
    m_menuButton->setIconSize(QSize(16, 16));
    m_menuButton->setFlat(true);
    m_menuButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_menuButton, &QPushButton::clicked, this, &BoutiqueView::MenuhideAction);

    // The list hangs below the field, over the panel's lower edge, so it lives on the backdrop.
    m_tableView = new QListWidget(view());
    m_tableView->setObjectName(QStringLiteral("boutiqueList"));
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setUniformItemSizes(true);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    DragScroll::install(m_tableView);
    m_tableView->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid #dddddd; "
                                              "outline: none; } QListWidget::item { color: black; "
                                              "padding-left: 5px; border-bottom: 1px solid #eeeeee; }"));
    connect(m_tableView, &QListWidget::clicked, this,
            [this](const QModelIndex &modelIndex) { selectRow(modelIndex.row()); });
    m_tableView->hide();
    // The list starts hidden, so the flag starts at -1 to match.
    m_menuShow = -1;

    // Resizes and moves of the panel re-run layoutPanel; the list sits on the backdrop and must
    // track the panel's position.
    panel->installEventFilter(this);
}

QAbstractButton *BoutiqueView::defaultButton() const {
    return m_confirmButton;
}

bool BoutiqueView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_mainView && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        layoutPanel();
    // The event is still passed to the base filter, so nothing is swallowed here.
    return PopupView::eventFilter(watched, event);
}

void BoutiqueView::layoutPanel() {
    if (!m_mainView)
        return;
    const double mw = m_mainView->width();
    const double mh = m_mainView->height();
    // The title takes the top quarter, the centre the middle half, and confirm the bottom quarter.
    // With mh = 211: title 0 to 52.75, centre from 52.75, confirm from 158.25.
    m_titleLabel->setGeometry(QRectF(0, 0, mw, mh / 4).toRect());
    m_confirmButton->setGeometry(QRectF(mw / 3.5, 0.75 * mh, mw / 2 - 30, mh / 4 - 5).toRect());
    m_centerView->setGeometry(QRectF(0, mh / 4, mw, mh / 2).toRect());
    const int fieldWidth = m_centerView->width() - 10;
    m_textfield1->setGeometry(5, 15, fieldWidth, 30);
    m_menuButton->setGeometry(fieldWidth - 26, 15, 30, 30);
    if (m_tableView) {
        const QRect panelRect = m_mainView->geometry();
        // The list is placed in backdrop terms: the panel's top, plus the title quarter, plus 45
        // (field top 15 and height 30). Its height is 30 per entry plus 2 for the top and bottom
        // border.
        m_tableView->setGeometry(panelRect.x(), qRound(panelRect.y() + mh / 4 + 45), fieldWidth,
                                 RowHeight * int(m_menuArray.size()) + 2);
    }
}

void BoutiqueView::BtnTouchShow(const QString &title, const QJsonArray &franchisees) {
    m_title = title;
    m_menuArray = franchisees;
    // A zero state() takes the hiding branch; either way the texts, the selection and the list are
    // reset below.
    if (state() != 0) {
        show();
        // Every showing starts with the list folded away.
        hideList();
    } else {
        hideExtendedChooseView();
    }
    m_titleLabel->setText(m_title);
    m_textfield1->setText(Prompt);
    // The index resets to 0 while the prompt shows, so MakeSureAction's prompt check is what stops
    // row 0 from being sent unchosen.
    m_index = 0;
    reloadList();
    layoutPanel();
}

void BoutiqueView::reloadList() {
    if (!m_tableView)
        return;
    m_tableView->clear();
    QFont font = m_tableView->font();
    font.setPixelSize(15);
    font.setBold(true);
    for (const QJsonValue &entry : std::as_const(m_menuArray)) {
        auto *item = new QListWidgetItem(JsonText::text(entry.toObject().value(QStringLiteral("realname"))));
        item->setFont(font);
        item->setSizeHint(QSize(0, RowHeight));
        m_tableView->addItem(item);
    }
}

void BoutiqueView::MenuhideAction() {
    if (m_menuShow == 0)
        hideList();
    else
        showList();
}

void BoutiqueView::showList() {
    if (!m_tableView)
        return;
    m_menuShow = 0;
    // Laying out first gives the list the height of the current array before it shows; raising
    // puts it above the panel.
    layoutPanel();
    m_tableView->show();
    m_tableView->raise();
}

void BoutiqueView::hideList() {
    m_menuShow = -1;
    if (m_tableView)
        m_tableView->hide();
}

void BoutiqueView::selectRow(int row) {
    // Clicks outside the array's range are ignored, so m_index is always a valid row when it is
    // set here.
    if (row < 0 || row >= m_menuArray.size())
        return;
    m_index = row;
    m_textfield1->setText(JsonText::text(m_menuArray.at(row).toObject().value(QStringLiteral("realname"))));
    hideList();
}

void BoutiqueView::MakeSureAction() {
    if (!m_textfield1 || m_textfield1->text() == Prompt)
        return;
    if (m_index < 0 || m_index >= m_menuArray.size())
        return;
    // The id is sent as it appears in the JSON, whatever its type.
    ChangeFranchisees(m_menuArray.at(m_index).toObject().value(QStringLiteral("id")));
}

void BoutiqueView::ChangeFranchisees(const QJsonValue &franchiseeId) {
    const QJsonObject fields{
        {QStringLiteral("userid"),
         QJsonValue::fromVariant(UserDefaults::standard().value(QStringLiteral("userId")))},
        {QStringLiteral("franchiseesId"), franchiseeId}};
    // The HUD is shown before the engine check, so the null-engine path has to dismiss it.
    ProgressHUD::show(QStringLiteral("加载中..."));
    BaseEngine *engine = AppDelegate::sharedEngine();
    if (!engine) {
        ProgressHUD::dismiss();
        return;
    }
    engine->postEncrypted(
        QStringLiteral("/mt/changeFranchisees"), fields, BaseEngine::SignVariant::LoginSuccess,
        BaseEngine::Effect::Changes, this, [this](const QJsonValue &reply) { onChangeReply(reply); },
        [](const NetworkError &) { ProgressHUD::dismiss(); });
}

void BoutiqueView::onChangeReply(const QJsonValue &value) {
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    // Only a "result" of exactly "success" counts as accepted; any other reply is a failure.
    if (reply.value(QStringLiteral("result")).toString() == QLatin1String("success")) {
        hideExtendedChooseView();
        if (m_delegate)
            m_delegate->ClickButton();
        return;
    }
    Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
    if (m_delegate)
        m_delegate->BoutiqueReload();
}

void BoutiqueView::hideExtendedChooseView() {
    // Acts only when state() is zero; otherwise the list and the popup are left as they are.
    if (state() != 0)
        return;
    hideList();
    hide();
}
