#include "platform/screens/PhoneWindow.h"

#include "platform/input/KeyboardManager.h"
#include "platform/overlays/OverlayLayer.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/ViewController.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QToolBar>

namespace {
QList<QPointer<PhoneWindow>> &windows() {
    static QList<QPointer<PhoneWindow>> list;
    return list;
}
} // namespace

PhoneWindow::PhoneWindow(QWidget *parent)
    : QWidget(parent)
    , m_overlays(new OverlayLayer(this)) {
    setFixedSize(Width, Height);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    windows().append(this);
    ProgressHUD::setTouchPassage([](QWidget *window, const QPoint &position) -> QWidget * {
        auto *phone = qobject_cast<PhoneWindow *>(window);
        QAbstractButton *back = phone ? phone->shownBackButton() : nullptr;
        const bool onBack = back && QRect(back->mapTo(phone, QPoint(0, 0)), back->size()).contains(position);
        return onBack ? back : nullptr;
    });
    ProgressHUD::setKeyPassage(&PhoneWindow::isBackKey);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { keepFocusOnTheTopScreen(now); });
    connect(&KeyboardManager::shared(), &KeyboardManager::toolbarChanged, this, [this](QWidget *window) {
        if (window == this)
            layoutForKeyboard();
    });
    qApp->installEventFilter(this);
}

QRect PhoneWindow::contentRect() const {
    return QRect(0, 0, width(), height() - KeyboardManager::shared().toolbarHeight(this));
}

void PhoneWindow::layoutForKeyboard() {
    if (m_root)
        m_root->setGeometry(contentRect());
    if (QToolBar *toolbar = KeyboardManager::shared().toolbar(); toolbar && toolbar->parentWidget() == this)
        toolbar->raise();
    m_overlays->restack();
}

PhoneWindow::~PhoneWindow() {
    // The child widgets go after this destructor, and the focus changes they cause must not reach a
    // window that is no longer a PhoneWindow.
    disconnect(&KeyboardManager::shared(), nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    windows().removeAll(this);
}

PhoneWindow *PhoneWindow::current() {
    auto &list = windows();
    list.removeAll(nullptr);
    return list.isEmpty() ? nullptr : list.last().data();
}

NavigationController *PhoneWindow::rootNavigationController() const {
    return m_root;
}

void PhoneWindow::setRootController(NavigationController *controller) {
    if (m_root == controller)
        return;
    // The old stack may be the one whose button asked for the change: it goes once its event is handled.
    if (m_root) {
        m_root->hide();
        m_root->deleteLater();
    }
    m_root = controller;
    if (!controller)
        return;
    controller->setParent(this);
    controller->setGeometry(contentRect());
    controller->show();
    controller->lower();
    m_overlays->restack();
}

void PhoneWindow::keepFocusOnTheTopScreen(QWidget *focus) {
    if (!focus || focus->window() != this || !m_root)
        return;
    ViewController *top = m_root->visibleViewController();
    if (!top || top == focus || top->isAncestorOf(focus))
        return;
    // Overlays, the bar and the keyboard toolbar belong to no screen.
    for (QWidget *w = focus; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<ViewController *>(w)) {
            focus->clearFocus();
            return;
        }
    }
}

QAbstractButton *PhoneWindow::shownBackButton() const {
    NavigationController *top = m_root ? m_root->topmostController() : nullptr;
    if (!top || top->isNavigationBarHidden())
        return nullptr;
    return top->navigationBar()->shownBackButton();
}

bool PhoneWindow::isBackKey(const QKeyEvent *event) {
    return event->key() == Qt::Key_Escape ||
           (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
}

// A key press goes from the focused widget up through its parents until one takes it. A scroll area on the
// way would take Alt+Left for a step sideways: the key passes it by, on to the window.
bool PhoneWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    auto *area = qobject_cast<QAbstractScrollArea *>(watched);
    if (!area || area->window() != this || key->key() != Qt::Key_Left || key->modifiers() != Qt::AltModifier)
        return false;
    key->ignore();
    return true;
}

void PhoneWindow::keyPressEvent(QKeyEvent *event) {
    // Keys an overlay (or a field) did not take arrive here; under a touch-blocking HUD only these come.
    if (!isBackKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // An alert, sheet or pop-up that lets Esc pass is still in the way; only the HUD is left by it.
    if (m_overlays->hasOverlayBelow(OverlayLayer::Hud) || isSliding())
        return;
    if (QAbstractButton *button = shownBackButton())
        button->click();
}

bool PhoneWindow::isSliding() const {
    for (NavigationController *stack = m_root; stack; stack = stack->presentedController()) {
        if (stack->isInTransition())
            return true;
    }
    return false;
}

void PhoneWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_root)
        m_root->setGeometry(contentRect());
    m_overlays->fitToWindow();
}
