/*
 * Builds the kind-choice screen for one branch and sends the user on to the matching registration
 * form. The branch comes from storeOrMedical, which has to be set before viewDidLoad, because the
 * title and all three rows read it through branch(). Each row shows the image and caption of
 * RegistrationKinds::forButton. A row click, like each of the numbered button actions, goes
 * through openKind, which segues with the kind's code as text. prepareForSegue then gives that
 * code to the form only when the segue, the code and the form kind agree.
 */
#include "Register2NewViewController.h"

#include "TerminalRegistrationForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

Register2NewViewController::Register2NewViewController(QWidget *parent)
    : ViewController(parent) {}

// Only 0 means drugstores; any other value, 1 from the first screen or anything else, means
// medical institutions.
RegistrationBranch Register2NewViewController::branch() const {
    return m_storeOrMedical == 0 ? RegistrationBranch::Drugstore : RegistrationBranch::Medical;
}

void Register2NewViewController::viewDidLoad() {
    setTitle(branch() == RegistrationBranch::Drugstore ? QStringLiteral("药店注册")
                                                       : QStringLiteral("医疗机构注册"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("Register2NewViewController { background: #f2f2f2; }"));
    installStandardBackButton();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 30, 20, 20);
    layout->setSpacing(16);
    // Buttons are numbered 1 to 3, matching the 1-based numbers kindButton and imageView accept
    // and the button - 1 slots of both arrays.
    for (int button = 1; button <= 3; ++button) {
        const RegistrationKind *kind = RegistrationKinds::forButton(branch(), button);
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("kindButton%1").arg(button));
        row->setMinimumHeight(84);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(
            QStringLiteral("QPushButton { background: white; border: 1px solid #e0e0e0; "
                           "border-radius: 6px; } QPushButton:pressed { background: #f0f0f0; }"));
        auto *rowLayout = new QGridLayout(row);
        rowLayout->setContentsMargins(16, 10, 16, 10);
        auto *image = new QLabel;
        image->setObjectName(QStringLiteral("imageView%1").arg(button));
        // The digit in the image name is the registration kind code of the button beside it.
        image->setPixmap(
            QPixmap(QStringLiteral(":/images/registration/register%1.png").arg(int(kind->code))));
        image->setFixedSize(64, 64);
        image->setScaledContents(true);
        // Both labels let mouse events through, so a click anywhere on the row reaches the row
        // button.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *caption = new QLabel(kind->caption);
        caption->setTextFormat(Qt::PlainText);
        caption->setStyleSheet(QStringLiteral("color: #333333; font-size: 18px;"));
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(image, 0, 0);
        rowLayout->addWidget(caption, 0, 1);
        rowLayout->setColumnStretch(1, 1);
        m_imageViews[button - 1] = image;
        m_buttons[button - 1] = row;
        // button is captured by value, so each row opens its own kind and not the last value of
        // the loop.
        connect(row, &QPushButton::clicked, this, [this, button] { openKind(button); });
        layout->addWidget(row);
    }
    layout->addStretch(1);
}

QPushButton *Register2NewViewController::kindButton(int button) const {
    // A number outside 1 to 3 gives null instead of indexing past the array; before viewDidLoad
    // every slot is null as well.
    return button >= 1 && button <= 3 ? m_buttons[button - 1] : nullptr;
}

QLabel *Register2NewViewController::imageView(int button) const {
    return button >= 1 && button <= 3 ? m_imageViews[button - 1] : nullptr;
}

void Register2NewViewController::OneBtnAction() {
    openKind(1);
}

void Register2NewViewController::TwoBtnAction() {
    openKind(2);
}

void Register2NewViewController::ThreeBtnAction() {
    openKind(3);
}

void Register2NewViewController::Register2BackAction() {
    backButtonPressed();
}

// A button with no kind for this branch does nothing. Otherwise the segue name follows from the
// kind's form, and the sender is the code as decimal text, which prepareForSegue parses back with
// toInt.
void Register2NewViewController::openKind(int button) {
    const RegistrationKind *kind = RegistrationKinds::forButton(branch(), button);
    if (!kind)
        return;
    performSegue(RegistrationKinds::segueFor(kind->form), QString::number(int(kind->code)));
}

void Register2NewViewController::prepareForSegue(const QString &identifier, ViewController *destination,
                                                 const QVariant &sender) {
    auto *form = qobject_cast<TerminalRegistrationForm *>(destination);
    if (!form)
        return;
    const RegistrationKind *kind = RegistrationKinds::forCode(sender.toString().toInt());
    // Only a code the destination form serves reaches it; anything else leaves it without a kind, and a
    // form without a kind refuses to register.
    if (kind && identifier == RegistrationKinds::segueFor(kind->form) && kind->form == form->formKind())
        form->setStoreOrMedical(int(kind->code));
}
