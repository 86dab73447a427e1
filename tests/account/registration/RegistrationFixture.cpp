#include "RegistrationFixture.h"

#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "ui/account/AccountScenes.h"
#include "ui/account/registration/PickerView.h"

#include <QApplication>
#include <QLineEdit>

RegistrationFixture::RegistrationFixture() {
    AppHarness::Options options;
    options.durationScale = 0.02;
    m_harness = std::make_unique<AppHarness>(options);
    UserDefaults::resetStandard();
    m_backend = std::make_unique<FakeBackend>();
    if (!m_backend->listen())
        qFatal("fake back end cannot listen");
    m_harness->config().backendHost = m_backend->hostWithPort();
    m_harness->config().xmppPort = 9;
    m_harness->applyConfig();
    m_delegate = std::make_unique<AppDelegate>();
    AppDelegate::LaunchOptions launch;
    launch.redirectConsole = false;
    launch.installCrashHandler = false;
    m_delegate->didFinishLaunching(launch);
    m_delegate->baseEngine()->setTimeoutMs(5000);

    Storyboard::main().clear();
    registerAccountScenes();
    auto *login = new ViewController;
    login->setObjectName(QStringLiteral("login"));
    m_login = login;
    m_harness->setRoot(login);
    QApplication::setActiveWindow(m_harness->window());
}

RegistrationFixture::~RegistrationFixture() {
    m_harness.reset();
    m_delegate.reset();
    m_backend.reset();
    UserDefaults::resetStandard();
}

ViewController *RegistrationFixture::openRegistration() {
    m_login->performSegue(QStringLiteral("to_registernew"));
    AppHarness::settle();
    NavigationController *presented = m_harness->navigationController()->presentedController();
    if (!presented)
        return nullptr;
    presented->finishTransition();
    return presented->topViewController();
}

bool RegistrationFixture::registrationShows() const {
    NavigationController *root = m_harness->navigationController();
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
    return picker->pickRow(int(picker->titles().indexOf(title)));
}

bool RegistrationFixture::waitForReplies(int timeoutMs) const {
    const BaseEngine *engine = m_delegate->baseEngine();
    return QTest::qWaitFor([engine] { return engine->runningRequests() == 0; }, timeoutMs);
}
