#include "PlaceholderViewController.h"

#include "platform/screens/NavigationController.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderViewController::PlaceholderViewController(const QString &name, QWidget *parent)
    : ViewController(parent)
    , m_name(name) {}

void PlaceholderViewController::viewDidLoad() {
    setTitle(m_name);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("PlaceholderViewController { background: #f2f2f2; }"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(m_name);
    label->setObjectName(QStringLiteral("placeholderName"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #999999; font-size: 18px;"));
    layout->addWidget(label);
}

void PlaceholderViewController::viewWillAppear(bool animated) {
    NavigationController *navigation = navigationController();
    // No back button on the root of an unpresented stack, where neither popping nor dismissing has
    // a target.
    if (navigation && (navigation->viewControllers().size() > 1 || navigation->presentingController()))
        installStandardBackButton();
}

void PlaceholderViewController::backButtonPressed() {
    NavigationController *navigation = navigationController();
    // At the root of a presented stack there is nothing to pop, so the whole stack is dismissed
    // instead.
    if (navigation && navigation->viewControllers().size() == 1 && navigation->presentingController())
        navigation->dismissViewController(true);
    else
        ViewController::backButtonPressed();
}
