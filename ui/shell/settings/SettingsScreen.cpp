/*
 * Base of both settings screens. viewDidLoad builds the table, the version label, the subclass's
 * rows, and a footer holding an inverted animation switch and the logout button. It then fixes the
 * content height and routes row taps to the subclass. Subclass hooks supply the rows, selection,
 * height, version request field and alert tags. The version check runs GetVersion →
 * VersionCheck::send → onVersionReply, which either offers an update kept in m_updateUrl or
 * reports being current. Logout asks for confirmation before calling SessionLogout.
 */
#include "SettingsScreen.h"

#include "SettingsTable.h"
#include "ui/shell/common/SwitchControl.h"
#include "ui/shell/common/Utils.h"
#include "ui/shell/common/VersionCheck.h"

#include "app/SessionLogout.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/NavigationItem.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// It holds the 20 px top margin, the 44 px animation row, 20 px spacing and the 44 px button: 128,
// leaving 2 px of stretch.
constexpr int FootViewHeight = 130;
} // namespace

SettingsScreen::SettingsScreen(QWidget *parent)
    : ViewController(parent) {}

void SettingsScreen::viewDidLoad() {
    setTitle(QStringLiteral("设置"));
    navigationItem()->setRightBarButtonItem(nullptr);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("SettingsScreen { background: #efeff4; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new SettingsTable(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    layout->addWidget(m_table);

    // Made before addRows because the subclass passes it as the version row's accessory, and
    // addRow gives it its parent.
    m_versionLabel = new QLabel(QStringLiteral("V%1").arg(VersionCheck::versionText()));
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_versionLabel->setTextFormat(Qt::PlainText);
    m_versionLabel->setStyleSheet(QStringLiteral("font-size: 15px; color: #8e8e93;"));
    addRows(m_table);
    // The footer goes after the rows. The fixed height must fit both: for example, 8 rows × 44 +
    // 130 = 482 within 530, or 5 × 44 + 130 = 350 within 410.
    m_table->setFooterView(makeFootView());
    m_table->setContentHeight(contentHeight());
    connect(m_table, &SettingsTable::didSelectRow, this, &SettingsScreen::didSelectRow);
}

QWidget *SettingsScreen::makeFootView() {
    m_footView = new QWidget;
    m_footView->setObjectName(QStringLiteral("footView"));
    m_footView->setFixedHeight(FootViewHeight);
    auto *layout = new QVBoxLayout(m_footView);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(0);

    // The separator line: the screen's width, half a point, black at a quarter.
    auto *line = new QWidget(m_footView);
    line->setObjectName(QStringLiteral("footLine"));
    // Placed by geometry rather than the layout, inside the 20 px top margin; the 4000 px width
    // covers any screen width and is clipped by the footer.
    line->setGeometry(0, 0, 4000, 1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 64);"));

    // Inverted: the switch is on while "Animation" is false, and turning it on stores false.
    m_animationSwitch = makeSwitch(QStringLiteral("AnimationSwitch"), QStringLiteral("Animation"), true);
    auto *animationRow = new QWidget(m_footView);
    animationRow->setObjectName(QStringLiteral("animationRow"));
    animationRow->setFixedHeight(44);
    animationRow->setAttribute(Qt::WA_StyledBackground);
    animationRow->setStyleSheet(QStringLiteral("#animationRow { background: white; }"));
    auto *rowLayout = new QHBoxLayout(animationRow);
    rowLayout->setContentsMargins(15, 0, 15, 0);
    auto *title = new QLabel(QStringLiteral("动画效果"), animationRow);
    title->setStyleSheet(QStringLiteral("font-size: 16px; color: black;"));
    rowLayout->addWidget(title);
    rowLayout->addStretch(1);
    rowLayout->addWidget(m_animationSwitch);
    layout->addWidget(animationRow);
    layout->addSpacing(20);

    m_loginOutButton = new QPushButton(QStringLiteral("退出登录"), m_footView);
    m_loginOutButton->setObjectName(QStringLiteral("loginOutButton"));
    m_loginOutButton->setFixedHeight(44);
    m_loginOutButton->setCursor(Qt::PointingHandCursor);
    m_loginOutButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(255, 64, 64); color: white; border: none; border-radius: 5px; "
        "font-size: 17px; margin: 0 15px; } QPushButton:pressed { background: rgb(225, 20, 20); }"));
    connect(m_loginOutButton, &QPushButton::clicked, this, &SettingsScreen::LoginOutAction);
    layout->addWidget(m_loginOutButton);
    layout->addStretch(1);
    return m_footView;
}

SwitchControl *SettingsScreen::makeSwitch(const QString &objectName, const QString &key, bool inverted) {
    auto *control = new SwitchControl;
    control->setObjectName(objectName);
    // `!= inverted` flips only inverted switches: a stored true shows on normally and off when
    // inverted.
    control->setOn(UserDefaults::standard().boolForKey(key) != inverted);
    // key and inverted are captured by value, since the lambda runs long after this call; each
    // toggle is written and synchronized at once.
    connect(control, &SwitchControl::toggled, this, [key, inverted](bool on) {
        UserDefaults::standard().setValue(key, on != inverted);
        UserDefaults::standard().synchronize();
    });
    return control;
}

void SettingsScreen::viewWillAppear(bool animated) {
    installStandardBackButton();
}

void SettingsScreen::prepareForSegue(const QString &identifier, ViewController *destination,
                                     const QVariant &sender) {
    // SetWebViewController's "type", from the sender text "0" or "1".
    if (identifier == QLatin1String("to_setweb") && destination)
        destination->setProperty("type", sender.toString().toInt());
}

// m_animationSwitch is null until viewDidLoad has built the footer.
void SettingsScreen::AnimationAction() {
    m_animationSwitch->toggle();
}

void SettingsScreen::GetVersion() {
    // The request field comes from the subclass ("param" or "parm"); the reply arrives later in
    // onVersionReply.
    VersionCheck::send(this, versionFormField(), [this](const QJsonValue &reply) { onVersionReply(reply); });
}

void SettingsScreen::onVersionReply(const QJsonValue &reply) {
    if (const std::optional<QString> url = VersionCheck::offeredUpdate(reply)) {
        // Kept in a member because the alert's callback runs after this method returns.
        m_updateUrl = *url;
        auto *alert = new AlertView(QStringLiteral("已经检测到有最新版本,现在更新吗?"), QString(),
                                    QStringLiteral("稍后提示"), {QStringLiteral("立即更新")});
        alert->setTag(versionAlertTag());
        alert->setCallback(
            [this](AlertView *, int buttonIndex) {
                // Only button index 1 opens the update; any other index does nothing.
                if (buttonIndex == 1)
                    VersionCheck::openUpdateUrl(m_updateUrl);
            },
            this);
        alert->show();
        return;
    }
    // Without an offered update, only a "result" of "success" shows the up-to-date alert; any
    // other reply is silent.
    if (reply.toObject().value(QStringLiteral("result")).toString() == QLatin1String("success"))
        Utils::showAlertView(QStringLiteral("当前已是最新版本"));
}

void SettingsScreen::LoginOutAction() {
    auto *alert = new AlertView(QStringLiteral("您确定退出吗?"), QString(), QStringLiteral("取消"),
                                {QStringLiteral("确定")});
    alert->setTag(logoutAlertTag());
    alert->setCallback(
        [this](AlertView *, int buttonIndex) {
            if (buttonIndex == 1)
                SessionLogout::logOut(navigationController());
        },
        this);
    alert->show();
}
