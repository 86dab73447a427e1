/*
 * Starts the application against the fake back end and puts a bare login view controller at the
 * window's root. It then offers helpers that open the registration stack, finish its transitions,
 * focus fields, pick rows by title and wait for requests to drain.
 */
#include "RegistrationFixture.h"

#include "net/BaseEngine.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "ui/account/AccountScenes.h"
#include "ui/account/registration/PickerView.h"

#include <QApplication>
#include <QLineEdit>

RegistrationFixture::RegistrationFixture() {
    m_app = std::make_unique<LaunchedApp>(0.02);
    harness().config().xmppPort = 9;
    // A failed launch aborts the whole test binary through qFatal.
    if (!m_app->launch(5000))
        qFatal("launch failed");

    // The storyboard is emptied before the account scenes are registered, so only these scenes are
    // available to segues.
    Storyboard::main().clear();
    registerAccountScenes();
    auto *login = new ViewController;
    login->setObjectName(QStringLiteral("login"));
    m_login = login;
    harness().setRoot(login);
    QApplication::setActiveWindow(harness().window());
}

ViewController *RegistrationFixture::openRegistration() {
    m_login->performSegue(QStringLiteral("to_registernew"));
    AppHarness::settle();
    NavigationController *presented = harness().navigationController()->presentedController();
    if (!presented)
        return nullptr;
    // Finishing the pending transition makes topViewController return the stack's root.
    presented->finishTransition();
    return presented->topViewController();
}

bool RegistrationFixture::registrationShows() const {
    NavigationController *root = harness().navigationController();
    if (NavigationController *presented = root->presentedController())
        presented->finishTransition();
    root->finishTransition();
    AppHarness::settle();
    return root->presentedController() != nullptr;
}

void RegistrationFixture::focus(QLineEdit *field) {
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    AppHarness::settle();
}

bool RegistrationFixture::pick(QLineEdit *field, PickerView *picker, const QString &title) {
    focus(field);
    if (picker->activeField() != field)
        return false;
    // indexOf gives -1 for a title the picker does not offer; pickRow's result is what the caller
    // gets.
    return picker->pickRow(int(picker->titles().indexOf(title)));
}

bool RegistrationFixture::waitForReplies(int timeoutMs) const {
    const BaseEngine *engine = m_app->delegate()->baseEngine();
    // qWaitFor keeps processing events while it polls the engine's running-request count, and
    // returns false if the count has not reached 0 within timeoutMs.
    return QTest::qWaitFor([engine] { return engine->runningRequests() == 0; }, timeoutMs);
}
