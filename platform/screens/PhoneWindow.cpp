#include "platform/screens/PhoneWindow.h"

#include "platform/overlays/OverlayLayer.h"
#include "platform/screens/NavigationController.h"

#include <QList>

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
}

PhoneWindow::~PhoneWindow() {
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
    controller->setGeometry(rect());
    controller->show();
    controller->lower();
    m_overlays->restack();
}

void PhoneWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_root)
        m_root->setGeometry(rect());
    m_overlays->fitToWindow();
}
