#include "platform/screens/PhoneWindow.h"

#include "platform/input/KeyboardManager.h"
#include "platform/overlays/OverlayLayer.h"
#include "platform/screens/NavigationController.h"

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
    connect(&KeyboardManager::shared(), &KeyboardManager::toolbarChanged, this, [this](QWidget *window) {
        if (window == this)
            layoutForKeyboard();
    });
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

void PhoneWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_root)
        m_root->setGeometry(contentRect());
    m_overlays->fitToWindow();
}
