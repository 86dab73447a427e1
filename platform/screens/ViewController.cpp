/*
 * Implements the screen base class: its view loads once and lazily, its navigation item is made on
 * first use, segues are resolved through the main storyboard, and a standard back button can be
 * installed. The navigation controller, a friend, drives the four send* methods, which step
 * m_appearance through Disappeared, Appearing, Appeared and Disappearing so each hook runs only on
 * a matching transition. The leave handler and leave guard are process-wide statics shared by
 * every screen: mayGoBack asks the guard and sendLeft calls the handler. Present and dismiss calls
 * forward to the screen's navigation controller and do nothing without one.
 */
#include "platform/screens/ViewController.h"

#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/Storyboard.h"

#include <QAbstractButton>
#include <QPainter>

namespace {
// A function-local static shared by every ViewController; it stays empty until setLeaveHandler,
// and sendLeft then does nothing.
std::function<void(ViewController *)> &leaveHandler() {
    static std::function<void(ViewController *)> handler;
    return handler;
}

// Empty until setLeaveGuard; while it is empty, mayGoBack always answers yes.
std::function<bool(const ViewController *)> &leaveGuard() {
    static std::function<bool(const ViewController *)> guard;
    return guard;
}

// The custom back button: 44 x 44, its image pulled to the left edge as the image insets (0, -45, 0, 0) do.
class StandardBackButton : public QAbstractButton {
public:
    explicit StandardBackButton(QWidget *parent = nullptr)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("backButton"));
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        m_image.load(QStringLiteral(":/images/backitem.png"));
        // deviceIndependentSize in paintEvent is then half the pixel size.
        m_image.setDevicePixelRatio(2.0); // drawn at twice its point size
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = m_image.deviceIndependentSize().toSize();
        // The image is centred, then shifted left by 22 (45 / 2 in integer division) and clamped
        // at 0: a 24-point image in the 44-wide button gives (44 - 24) / 2 - 22 = -12, so x = 0
        // and the image touches the left edge.
        const int x = std::max(0, (width() - size.width()) / 2 - 45 / 2);
        // Pressed feedback: the image is drawn half transparent while the button is held down.
        painter.setOpacity(isDown() ? 0.5 : 1.0);
        painter.drawPixmap(QRect(QPoint(x, (height() - size.height()) / 2), size), m_image);
    }

private:
    QPixmap m_image;
};
} // namespace

ViewController::ViewController(QWidget *parent)
    : QWidget(parent) {}

ViewController::~ViewController() = default;

void ViewController::loadViewIfNeeded() {
    if (m_viewLoaded)
        return;
    // Set before viewDidLoad runs, so a loadViewIfNeeded call made from inside viewDidLoad returns
    // at once and the hook runs at most once.
    m_viewLoaded = true;
    viewDidLoad();
    // A screen may load while it is already on screen (its stack came up with the window). Qt keeps widgets
    // made under a visible parent hidden; a screen's own views show unless it hid them.
    if (isVisible()) {
        // Only direct children that are not windows are shown; a child on which show() or hide()
        // was called keeps that state.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
        }
    }
}

NavigationItem *ViewController::navigationItem() {
    // Made on first use; title() checks the pointer instead, so reading a title never creates an
    // item.
    if (!m_navigationItem)
        m_navigationItem = new NavigationItem(this);
    return m_navigationItem;
}

QString ViewController::title() const {
    // An empty string while no navigation item exists.
    return m_navigationItem ? m_navigationItem->title() : QString();
}

void ViewController::setTitle(const QString &title) {
    navigationItem()->setTitle(title);
}

void ViewController::performSegue(const QString &identifier, const QVariant &sender) {
    const Storyboard &board = Storyboard::main();
    const std::optional<SegueDefinition> segue = board.segue(identifier);
    if (!segue) {
        qWarning("performSegue: no segue named %s", qUtf8Printable(identifier));
        return;
    }
    if (!m_navigationController) {
        qWarning("performSegue: %s outside a navigation stack", qUtf8Printable(identifier));
        return;
    }
    // The destination is made only after the segue and the stack are known, so a failed segue
    // creates no screen; prepareForSegue then runs before the push or present, ahead of the
    // destination's appearance hooks.
    ViewController *destination = board.instantiate(segue->destinationScene);
    if (!destination) {
        qWarning("performSegue: no scene named %s", qUtf8Printable(segue->destinationScene));
        return;
    }
    prepareForSegue(identifier, destination, sender);
    // Any kind other than Push is presented.
    if (segue->kind == SegueKind::Push)
        m_navigationController->pushViewController(destination, true);
    else
        m_navigationController->presentViewController(destination, true);
}

void ViewController::installStandardBackButton() {
    auto *button = new StandardBackButton;
    auto *item = new BarButtonItem(button);
    // The connection's context is this screen, so the lambda no longer runs once the screen is
    // destroyed.
    connect(button, &QAbstractButton::clicked, this, [this] {
        // With the guard saying no, the HUD stays up and nothing pops.
        if (!mayGoBack())
            return;
        // The back button stays usable under a touch-blocking HUD: going back leaves the load.
        ProgressHUD::dismissIfBlocking();
        // Virtual, so a subclass override replaces the pop.
        backButtonPressed();
    });
    navigationItem()->setLeftBarButtonItem(item);
}

void ViewController::backButtonPressed() {
    if (m_navigationController)
        m_navigationController->popViewController(true);
}

void ViewController::setLeaveHandler(std::function<void(ViewController *)> handler) {
    leaveHandler() = std::move(handler);
}

void ViewController::setLeaveGuard(std::function<bool(const ViewController *)> mayLeave) {
    leaveGuard() = std::move(mayLeave);
}

bool ViewController::mayGoBack() const {
    return !leaveGuard() || leaveGuard()(this);
}

void ViewController::sendLeft(ViewController *screen) {
    if (screen && leaveHandler())
        leaveHandler()(screen);
}

void ViewController::presentViewController(NavigationController *controller, bool animated) {
    if (m_navigationController)
        m_navigationController->presentViewController(controller, animated);
}

void ViewController::presentViewController(ViewController *controller, bool animated) {
    if (m_navigationController)
        m_navigationController->presentViewController(controller, animated);
}

void ViewController::dismissViewController(bool animated) {
    if (m_navigationController)
        m_navigationController->dismissViewController(animated);
}

void ViewController::sendWillAppear(bool animated) {
    // A repeated will-appear is ignored; a will-appear during Disappearing is accepted, so a
    // transition can be reversed.
    if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
        return;
    // Before the state changes, so viewDidLoad always precedes the first viewWillAppear.
    loadViewIfNeeded();
    m_appearance = Appearance::Appearing;
    viewWillAppear(animated);
}

void ViewController::sendDidAppear(bool animated) {
    // A did-appear that no will-appear preceded is ignored.
    if (m_appearance != Appearance::Appearing)
        return;
    m_appearance = Appearance::Appeared;
    viewDidAppear(animated);
}

void ViewController::sendWillDisappear(bool animated) {
    // Accepted from Appearing too, so an appearance that was cut short still gets its disappear
    // hooks.
    if (m_appearance != Appearance::Appearing && m_appearance != Appearance::Appeared)
        return;
    m_appearance = Appearance::Disappearing;
    viewWillDisappear(animated);
}

void ViewController::sendDidDisappear(bool animated) {
    // Only completes a disappearance begun by sendWillDisappear.
    if (m_appearance != Appearance::Disappearing)
        return;
    m_appearance = Appearance::Disappeared;
    viewDidDisappear(animated);
}
