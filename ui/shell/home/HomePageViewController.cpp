/*
 * Runs the home screen: six tile buttons in four containers, each tile leading to another screen
 * by segue, with a badge on the messages tile for the process-wide unread count. On load it reads
 * the user type (1 or any other), builds and lays out the tiles, may push the scan screen at once
 * and listens for XMPP stream errors. For types other than 1 it asks the back end about
 * franchisees and offers a chooser. The scan tile first checks with the back end, and every
 * alert's answer comes back through onAlertAnswer, told apart by tag.
 */
#include "HomePageViewController.h"

#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/RegistrationKind.h"
#include "ui/shell/common/Utils.h"

#include "app/AppDelegate.h"
#include "core/LegacyNumber.h"
#include "core/LogText.h"
#include "core/UnreadCount.h"
#include "net/BaseEngine.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"
#include "store/DatabaseWorker.h"
#include "store/UnreadCountReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

namespace {

const QString Loading = QStringLiteral("加载中...");
const QString ReceiveMsgName = QStringLiteral("ReceiveMsg");
// Tags tell apart the alerts whose answers all arrive in onAlertAnswer.
constexpr int FranchiseeChangedTag = 101;
constexpr int ConflictTag = 201;
constexpr int MissingLicenceTag = 401;

// A key the store lacks becomes JSON null in the request.
QJsonValue sessionValue(const QString &key) {
    return QJsonValue::fromVariant(UserDefaults::standard().value(key));
}

// For example, ("main_jifen", true) gives ":/images/home/main_jifen_5.png", and false gives
// ":/images/home/main_jifen.png".
QString tileImage(const QString &name, bool large) {
    return QStringLiteral(":/images/home/%1%2.png").arg(name, large ? QStringLiteral("_5") : QString());
}

} // namespace

HomePageViewController::HomePageViewController(QWidget *parent)
    : ViewController(parent) {}

HomePageViewController::~HomePageViewController() = default;

// Type 1 always goes to "to_percentre_new". Otherwise the terminal kind picks the segue, and an
// unknown kind gives an empty text, on which PerCentreAction does nothing.
QString HomePageViewController::personalCentreSegue(int userType, int type) {
    if (userType == 1)
        return QStringLiteral("to_percentre_new");
    const RegistrationKind *kind = RegistrationKinds::forTerminalKind(type);
    return kind ? kind->personalCentreSegue : QString();
}

QJsonArray HomePageViewController::franchiseeList(const QJsonValue &msg) {
    // "msg" may already be a list or be the JSON text of one.
    const QJsonValue parsed = msg.isArray() ? msg : Utils::MutableArrayWithJsonString(JsonText::text(msg));
    if (!parsed.isArray())
        return {};
    const QJsonArray list = parsed.toArray();
    for (const QJsonValue &entry : list) {
        // A single entry that is not an object drops the whole list, so nothing is offered.
        if (!entry.isObject())
            return {};
    }
    return list;
}

bool HomePageViewController::hasLicenceImage(const QJsonValue &result) {
    // "result" is the JSON text of an object; text that is not JSON, or not an object, means no
    // image.
    const QJsonValue record = Utils::dictionaryWithJsonString(JsonText::text(result));
    if (!record.isObject())
        return false;
    const QString image = JsonText::text(record.toObject().value(QStringLiteral("licenceImg")));
    return !image.isEmpty() && !image.endsWith(QLatin1Char('/'));
}

void HomePageViewController::viewDidLoad() {
    // initdata must come first: initview reads m_isPer for the scan tile's image and for the
    // franchisee request.
    initdata();
    initview();
    // When m_isQuick reads as 0, the scan screen is pushed over home without animation.
    if (LegacyNumber::intValue(m_isQuick) == 0 && navigationController()) {
        if (ViewController *scan = Storyboard::main().instantiate(QStringLiteral("scancodesid")))
            navigationController()->pushViewController(scan, false);
    }
    observeStream();
}

void HomePageViewController::initdata() {
    m_isPer = UserDefaults::standard().integerForKey(QStringLiteral("userType"));
}

QPushButton *HomePageViewController::makeTile(QWidget *container, const QString &objectName,
                                              const QString &colour) {
    auto *button = new QPushButton(container);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("tileColour", colour);
    return button;
}

void HomePageViewController::initview() {
    setObjectName(QStringLiteral("HomePageViewController"));
    // Needed so the page's own style sheet background is painted.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("HomePageViewController { background: #1d2733; }"));

    auto container = [this](const QString &name) {
        auto *view = new QWidget(this);
        view->setObjectName(name);
        return view;
    };
    m_learnPerView = container(QStringLiteral("learnPerView"));
    m_integralView = container(QStringLiteral("integralView"));
    m_setMsgView = container(QStringLiteral("setMsgView"));
    m_scancodeView = container(QStringLiteral("scancodeView"));

    m_learnBtn = makeTile(m_learnPerView, QStringLiteral("learnBtn"), QStringLiteral("#f39c12"));
    m_percentreBtn = makeTile(m_learnPerView, QStringLiteral("percentreBtn"), QStringLiteral("#8e44ad"));
    m_informationBtn = makeTile(m_setMsgView, QStringLiteral("informationBtn"), QStringLiteral("#27ae60"));
    m_settingBtn = makeTile(m_setMsgView, QStringLiteral("settingBtn"), QStringLiteral("#16a5b8"));
    m_integralBtn = makeTile(m_integralView, QStringLiteral("integralBtn"), QStringLiteral("transparent"));
    m_scancodeBtn = makeTile(m_scancodeView, QStringLiteral("scancodeBtn"), QStringLiteral("#2d7dd2"));

    connect(m_learnBtn, &QPushButton::clicked, this, &HomePageViewController::LearnFieldAction);
    connect(m_percentreBtn, &QPushButton::clicked, this, &HomePageViewController::PerCentreAction);
    connect(m_integralBtn, &QPushButton::clicked, this, &HomePageViewController::PushIntegralAction);
    connect(m_informationBtn, &QPushButton::clicked, this, &HomePageViewController::PushInformationAction);
    connect(m_settingBtn, &QPushButton::clicked, this, &HomePageViewController::SettingAction);
    connect(m_scancodeBtn, &QPushButton::clicked, this, &HomePageViewController::ScanCodeAction);

    m_unreadlabel = new BadgeLabel({30, 26, true, 8, QStringLiteral("red")}, m_setMsgView);
    m_unreadlabel->setObjectName(QStringLiteral("unreadlabel"));
    connect(&UnreadCount::instance(), &UnreadCount::changed, this, &HomePageViewController::showUnreadCount);
    // Shows the current count now instead of waiting for the next change.
    showUnreadCount(UnreadCount::instance().count());

    layoutTiles();

    // Only user types other than 1 are asked about franchisees.
    if (m_isPer != 1)
        GetMexistShopFranchisees();
}

void HomePageViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    // A resize can arrive before initview has made the containers; until then there is nothing to
    // lay out.
    if (m_learnPerView)
        layoutTiles();
}

void HomePageViewController::layoutTiles() {
    // Until the page is placed in a window it lays out for the phone's screen.
    const double w = width() > 0 && height() > 0 ? width() : 375;
    const double h = width() > 0 && height() > 0 ? height() : 667;
    // On 375×667 a tile is 145×318.5 and a wide one 220×318.5; the right column starts at x 152.5
    // and the second row at y 346, leaving 5-point gaps.
    const QSizeF tile(0.4 * w - 5, 0.5 * h - 15);
    const QSizeF wide(0.6 * w - 5, 0.5 * h - 15);
    m_learnPerView->setGeometry(QRectF(QPointF(2.5, 22.5), tile).toRect());
    m_integralView->setGeometry(QRectF(QPointF(0.4 * w + 2.5, 22.5), wide).toRect());
    m_setMsgView->setGeometry(QRectF(QPointF(2.5, 0.5 * h + 12.5), tile).toRect());
    m_scancodeView->setGeometry(QRectF(QPointF(0.4 * w + 2.5, 0.5 * h + 12.5), wide).toRect());

    auto stackPair = [](QWidget *container, QPushButton *top, QPushButton *bottom) {
        const double cw = container->width();
        const double ch = container->height();
        // Halves with a 5-point gap: a container 318 high gives a top tile 156.5 high and a bottom
        // one starting at 161.5.
        top->setGeometry(QRectF(0, 0, cw, 0.5 * ch - 2.5).toRect());
        bottom->setGeometry(QRectF(0, 0.5 * ch + 2.5, cw, 0.5 * ch - 2.5).toRect());
    };
    stackPair(m_learnPerView, m_learnBtn, m_percentreBtn);
    stackPair(m_setMsgView, m_informationBtn, m_settingBtn);
    m_integralBtn->setGeometry(m_integralView->rect());
    m_scancodeBtn->setGeometry(m_scancodeView->rect());
    // Pinned to the messages container's top-right corner and raised so the tiles never cover it.
    m_unreadlabel->placeAt(m_setMsgView->width(), 0);
    m_unreadlabel->raise();

    // Images change only when the height crosses 480. m_imagesApplied forces the first layout to
    // apply them even when `large` matches the starting m_largeImages.
    const bool large = h > 480;
    if (!m_imagesApplied || large != m_largeImages) {
        m_largeImages = large;
        applyTileImages();
    }
}

void HomePageViewController::applyTileImages() {
    m_imagesApplied = true;
    const bool large = m_largeImages;
    const QList<QPair<QPushButton *, QString>> tiles{
        {m_learnBtn, QStringLiteral("main_learnfield")},
        {m_percentreBtn, QStringLiteral("main_percentre")},
        {m_informationBtn, QStringLiteral("main_information")},
        {m_settingBtn, QStringLiteral("main_settings")},
        {m_integralBtn, QStringLiteral("main_jifen")},
        {m_scancodeBtn, m_isPer == 1 ? QStringLiteral("main_tiaoma") : QStringLiteral("main_busshop")},
    };
    for (const auto &[button, name] : tiles) {
        button->setProperty("imageName", name);
        // Each tile keeps the colour from makeTile behind its image and darkens while pressed.
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; "
                                             "border-image: url(%2); } "
                                             "QPushButton:pressed { background-color: rgba(0,0,0,60); }")
                                  .arg(button->property("tileColour").toString(), tileImage(name, large)));
    }
}

void HomePageViewController::observeStream() {
    XmppStream *stream = XMPPManager::getInstance();
    // With no stream, conflicts are never reported to this page.
    if (!stream)
        return;
    // Queued, so the alert is raised from the event loop and not inside the stream's own emission.
    connect(stream, &XmppStream::streamError, this, &HomePageViewController::didReceiveStreamError,
            Qt::QueuedConnection);
}

void HomePageViewController::viewWillAppear(bool animated) {
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);

    UserDefaults &defaults = UserDefaults::standard();
    // The first appearance on a fresh store writes a starting balance of "0" and turns voice on;
    // the "FristLaunch" key stops this from recurring.
    if (!defaults.boolForKey(QStringLiteral("FristLaunch"))) {
        defaults.setValue(QStringLiteral("banlance"), QStringLiteral("0"));
        defaults.setValue(QStringLiteral("FristLaunch"), true);
        defaults.setValue(QStringLiteral("isVoice"), true);
    }

    refreshUnreadCount();
    // Removed before adding and removed again on disappearing, so the page reacts to "ReceiveMsg"
    // only while shown.
    NotificationCenter::defaultCenter().removeObserver(this, ReceiveMsgName);
    NotificationCenter::defaultCenter().addObserver(this, ReceiveMsgName,
                                                    [this](const QVariant &object) { ReceiveMsg(object); });
}

void HomePageViewController::viewWillDisappear(bool animated) {
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    NotificationCenter::defaultCenter().removeObserver(this, ReceiveMsgName);
}

// The count goes to the process's one count, which keeps it only while it is the logged-in account's newest;
// the badge shows that count. When the page goes first, the count is dropped.
void HomePageViewController::refreshUnreadCount() {
    const QString username = UserDefaults::standard().stringForKey(QStringLiteral("username"));
    // The user name is read here and captured by value, so the worker's query does not read the
    // store.
    auto counting = DatabaseWorker::shared().run(
        [username](DatabaseUtil &database) { return UnreadCountReader::read(database, username); });
    DatabaseWorker::then(counting, this,
                         [](const UnreadCount::Reading &reading) { UnreadCount::instance().apply(reading); });
}

// The receiver has put the count of the message into the process's count before it posts.
void HomePageViewController::ReceiveMsg(const QVariant &) {
    showUnreadCount(UnreadCount::instance().count());
}

void HomePageViewController::showUnreadCount(int count) {
    // Zero or a negative count clears the badge text; badgeUpdated is emitted either way.
    m_unreadlabel->setCount(count < 1 ? QString() : QString::number(count));
    emit badgeUpdated();
}

void HomePageViewController::prepareForSegue(const QString &identifier, ViewController *destination,
                                             const QVariant &) {
    // The points centre serves persons and terminals alike; it is told which.
    if (identifier == QLatin1String("to_intergral") && destination)
        destination->setProperty("isPer", UserDefaults::standard().stringForKey(QStringLiteral("userType")));
}

void HomePageViewController::LearnFieldAction() {
    performSegue(QStringLiteral("to_learn"));
}

void HomePageViewController::PerCentreAction() {
    const UserDefaults &defaults = UserDefaults::standard();
    // The stored types are read at each tap, not taken from m_isPer.
    const QString segue = personalCentreSegue(defaults.integerForKey(QStringLiteral("userType")),
                                              defaults.integerForKey(QStringLiteral("type")));
    if (!segue.isEmpty())
        performSegue(segue);
}

void HomePageViewController::PushIntegralAction() {
    performSegue(QStringLiteral("to_intergral"));
}

void HomePageViewController::PushInformationAction() {
    performSegue(QStringLiteral("to_information"));
}

void HomePageViewController::SettingAction() {
    performSegue(m_isPer == 1 ? QStringLiteral("to_set") : QStringLiteral("to_tset"));
}

void HomePageViewController::ScanCodeAction() {
    // Shown here and dismissed by whichever check's reply or error comes back.
    ProgressHUD::show(Loading);
    if (m_isPer == 1)
        checkDistributor();
    else
        checkLicence();
}

void HomePageViewController::checkDistributor() {
    BaseEngine *client = AppDelegate::sharedEngine();
    auto onError = [](const NetworkError &) {
        ProgressHUD::dismiss();
        ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 1.5);
    };
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // The fields go in the envelope field "parma".
    client->postEncrypted(
        QStringLiteral("/mt/api/franchisees"),
        QJsonObject{{QStringLiteral("userid"), sessionValue("userId")}},
        BaseEngine::SignVariant::LoginSuccess, this,
        [this](const QJsonValue &reply) { onDistributorReply(reply); }, onError, QStringLiteral("parma"));
}

void HomePageViewController::onDistributorReply(const QJsonValue &value) {
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    // On any other result the HUD is already gone and nothing else happens.
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success"))
        return;
    // Only a missing, null or empty "msg" clears the way; a list or object is a message too (shown as its
    // JSON text), never taken as empty.
    const QJsonValue msg = reply.value(QStringLiteral("msg"));
    // For example, "msg": "" leads to the scan screen, "msg": "请先绑定" shows that text, and "msg":
    // [] shows "[]".
    const bool clear = msg.isUndefined() || msg.isNull() || (msg.isString() && msg.toString().isEmpty());
    if (clear)
        performSegue(QStringLiteral("to_scancode"));
    else
        Utils::showAlertView(JsonText::compact(msg));
}

void HomePageViewController::checkLicence() {
    BaseEngine *client = AppDelegate::sharedEngine();
    auto onError = [](const NetworkError &) {
        ProgressHUD::showError(QStringLiteral("网路异常,请重试!"), 1.5);
    };
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // Sent with the engine's default envelope field.
    client->postEncrypted(
        QStringLiteral("/mt/getShopInfo"), QJsonObject{{QStringLiteral("id"), sessionValue("userId")}},
        BaseEngine::SignVariant::LoginSuccess, this,
        [this](const QJsonValue &reply) { onLicenceReply(reply); }, onError);
}

void HomePageViewController::onLicenceReply(const QJsonValue &reply) {
    ProgressHUD::dismiss();
    if (hasLicenceImage(reply.toObject().value(QStringLiteral("result")))) {
        performSegue(QStringLiteral("to_integralshop"));
        return;
    }
    auto *alert = new AlertView(QStringLiteral("没有上传营业执照照片，请先上传执照照片"), QString(),
                                QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setTag(MissingLicenceTag);
    alert->setCallback([this](AlertView *answered, int index) { onAlertAnswer(answered->tag(), index); },
                       this);
    alert->show();
}

void HomePageViewController::GetMexistShopFranchisees() {
    BaseEngine *client = AppDelegate::sharedEngine();
    // Silent: no HUD, and failures and a missing engine are ignored.
    if (!client)
        return;
    client->postEncrypted(
        QStringLiteral("/mt/existShopFranchisees"),
        QJsonObject{{QStringLiteral("userid"), sessionValue("userId")}},
        BaseEngine::SignVariant::LoginSuccess, this,
        [this](const QJsonValue &reply) { onFranchiseesReply(reply); }, [](const NetworkError &) {});
}

void HomePageViewController::onFranchiseesReply(const QJsonValue &value) {
    qInfo().noquote() << QStringLiteral("专营商情况:%1").arg(LogText::outside(JsonText::compact(value)));
    const QJsonObject reply = value.toObject();
    // Only a reply whose result is "error" leads on; the franchisees to choose from then sit in
    // "msg".
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("error"))
        return;
    const QJsonArray franchisees = franchiseeList(reply.value(QStringLiteral("msg")));
    if (!franchisees.isEmpty())
        offerFranchisees(franchisees);
}

void HomePageViewController::offerFranchisees(const QJsonArray &franchisees) {
    // Created once and reused on every later offer; the delegate is set each time.
    if (!m_boutiqueView) {
        m_boutiqueView = new BoutiqueView(this);
        m_boutiqueView->setObjectName(QStringLiteral("boutiqueView"));
    }
    m_boutiqueView->setBoutiqueDelegate(this);
    m_boutiqueView->BtnTouchShow(QStringLiteral("选择专营商"), franchisees);
}

void HomePageViewController::ClickButton() {
    // Its only button, index 0, pops to the navigation root.
    auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("专营商更改成功，请重新登录!"),
                                QStringLiteral("确定"));
    alert->setTag(FranchiseeChangedTag);
    alert->setCallback([this](AlertView *answered, int index) { onAlertAnswer(answered->tag(), index); },
                       this);
    alert->show();
}

void HomePageViewController::BoutiqueReload() {
    // Taken out of the window and marked hidden, so that offering the list again shows it.
    if (m_boutiqueView)
        m_boutiqueView->hideExtendedChooseView();
    // Then asks again, so a fresh list can be offered.
    GetMexistShopFranchisees();
}

void HomePageViewController::didReceiveStreamError(const QString &condition) {
    // Stream errors other than "conflict" are ignored here.
    if (condition != QLatin1String("conflict"))
        return;
    auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("同一手机号已登录,请重新登录"),
                                QStringLiteral("确定"));
    alert->setTag(ConflictTag);
    alert->setCallback([this](AlertView *answered, int index) { onAlertAnswer(answered->tag(), index); },
                       this);
    alert->show();
}

void HomePageViewController::onAlertAnswer(int tag, int buttonIndex) {
    // Index 0 is the one button of both the franchisee-change and the conflict alerts.
    if ((tag == FranchiseeChangedTag || tag == ConflictTag) && buttonIndex == 0) {
        if (NavigationController *navigation = navigationController())
            navigation->popToRootViewController(true);
    } else if (tag == MissingLicenceTag && buttonIndex == 1) {
        PerCentreAction();
    }
}
