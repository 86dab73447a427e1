/*
 * Builds the first registration screen with three branch buttons, each wired to an action that
 * segues onward. The drugstore and medical buttons both take the "to_register2new" segue and pass
 * "0" or "1" as the sender. prepareForSegue turns that text into the number the kind-choice screen
 * reads as its branch. The shop-assistant button takes its own segue and passes no sender. Going
 * back, by the standard back button or by Register1BackAction, dismisses the whole presented
 * navigation stack instead of popping one screen.
 */
#include "Register1NewViewController.h"

#include "Register2NewViewController.h"

#include "platform/screens/NavigationController.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the three branch buttons one look; each gets its own object name so they can be told apart
// by name.
QPushButton *branchButton(const QString &text, const QString &name) {
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(64);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #333333; font-size: 18px; border: 1px solid #e0e0e0; "
        "border-radius: 6px; } QPushButton:pressed { background: #f0f0f0; }"));
    return button;
}

} // namespace

Register1NewViewController::Register1NewViewController(QWidget *parent)
    : ViewController(parent) {}

void Register1NewViewController::viewDidLoad() {
    setTitle(QStringLiteral("注册"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("Register1NewViewController { background: #f2f2f2; }"));
    installStandardBackButton();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 40, 24, 24);
    layout->setSpacing(20);
    m_drugstore = branchButton(QStringLiteral("药店注册"), QStringLiteral("drugstoreButton"));
    m_medical = branchButton(QStringLiteral("医疗机构注册"), QStringLiteral("medicalButton"));
    m_shopAssistant = branchButton(QStringLiteral("店员注册"), QStringLiteral("shopAssistantButton"));
    connect(m_drugstore, &QPushButton::clicked, this, &Register1NewViewController::DrugstoreAction);
    connect(m_medical, &QPushButton::clicked, this, &Register1NewViewController::MedicalTreatmentAction);
    connect(m_shopAssistant, &QPushButton::clicked, this, &Register1NewViewController::ShopAssistantAction);
    layout->addWidget(m_drugstore);
    layout->addWidget(m_medical);
    layout->addWidget(m_shopAssistant);
    layout->addStretch(1);
}

void Register1NewViewController::backButtonPressed() {
    Register1BackAction();
}

void Register1NewViewController::Register1BackAction() {
    if (NavigationController *navigation = navigationController())
        navigation->dismissViewController(true);
}

void Register1NewViewController::DrugstoreAction() {
    // The sender "0" becomes storeOrMedical 0 in prepareForSegue, which the next screen treats as
    // the drugstore branch; the "1" of the medical action becomes the medical branch.
    performSegue(QStringLiteral("to_register2new"), QStringLiteral("0"));
}

void Register1NewViewController::MedicalTreatmentAction() {
    performSegue(QStringLiteral("to_register2new"), QStringLiteral("1"));
}

void Register1NewViewController::ShopAssistantAction() {
    performSegue(QStringLiteral("to_shopassistant"));
}

// Only the to_register2new segue carries a branch, and only into a Register2NewViewController;
// other segues and destinations are left alone. The sender is parsed with toLongLong, so "1" gives
// 1, while text that does not parse gives 0, which is the drugstore branch.
void Register1NewViewController::prepareForSegue(const QString &identifier, ViewController *destination,
                                                 const QVariant &sender) {
    if (identifier != QLatin1String("to_register2new"))
        return;
    if (auto *kindChoice = qobject_cast<Register2NewViewController *>(destination))
        kindChoice->setStoreOrMedical(sender.toString().toLongLong());
}
