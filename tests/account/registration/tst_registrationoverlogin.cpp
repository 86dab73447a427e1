/*
 * Drives the registration screens on top of a real login controller, using mouse clicks and key
 * presses sent to the app window, with a launched app and a fake backend whose replies init sets.
 * Each test starts from init, which stores a saved phone and checks that the login screen shows
 * it. openForm then walks from the register button through the entry screen and the kinds screen
 * to the single-drugstore form, finishing each transition by hand. The tests check that alerts
 * take the keys that answer them, and that later keys never reach the login screen's fields or
 * change the saved phone.
 */
#include "RegistrationFixture.h"

#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/input/KeyboardManager.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "ui/account/AccountScenes.h"
#include "ui/account/registration/FormScrollArea.h"
#include "ui/account/registration/PickerView.h"
#include "ui/account/registration/Register1NewViewController.h"
#include "ui/account/registration/Register2NewViewController.h"
#include "ui/account/registration/TerminalRegistrationForm.h"
#include "ui/shell/login/LoginViewController.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {
// Stored under the saved-username key before the login controller is built; the alert test ends by
// checking that neither the login field nor the stored value changed.
const QString SavedPhone = QStringLiteral("13800000001");

// Builds the one-entry franchisee list as compact JSON text, because the reply set in init carries
// the list as a string in its result field rather than as an array.
QString franchiseesText() {
    const QJsonArray list{QJsonObject{{"id", 3301}, {"realname", "杭州华东医药配送有限公司"}}};
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}
} // namespace

// A new drugstore registers from the real login screen, which stays at the root under the registration
// stack, with mouse and keyboard as its user does.
class TestRegistrationOverLogin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keysAfterAnAlertNeverReachTheLoginScreen_data();
    void keysAfterAnAlertNeverReachTheLoginScreen();
    void escapeOnTheFormAsksBeforeGoingBack();

private:
    TerminalRegistrationForm *openForm();
    QWindow *window() const { return m_app->harness().window()->windowHandle(); }
    // A click where the widget is on screen; it reaches whatever lies there.
    void clickOn(QWidget *widget);
    void typeInto(FilteredLineEdit *field, const QString &text);

    std::unique_ptr<LaunchedApp> m_app;
    QPointer<LoginViewController> m_login;
};

// Order matters here. Scenes are registered only after the storyboard is cleared, and the replies
// and saved phone are in place before the login controller exists. The window is made active so
// that QTest keys reach a focus widget, and the last check proves the login field starts with the
// saved phone.
void TestRegistrationOverLogin::init() {
    m_app = std::make_unique<LaunchedApp>(0.02);
    m_app->harness().config().xmppPort = 9;
    QVERIFY(m_app->launch(5000));
    Storyboard::main().clear();
    registerAccountScenes();
    FakeBackend &backend = m_app->backend();
    backend.setReply("/mt/isFranchieseesRace", FakeBackend::Reply::json(QJsonObject{{"result", 0}}));
    backend.setReply("/mt/getFranchiseesByArea",
                     FakeBackend::Reply::json(QJsonObject{{"result", franchiseesText()}}));
    UserDefaults::standard().setValue("saveusername", SavedPhone);
    m_login = new LoginViewController;
    m_app->harness().setRoot(m_login);
    QApplication::setActiveWindow(m_app->harness().window());
    QVERIFY(QTest::qWaitForWindowActive(m_app->harness().window()));
    QCOMPARE(m_login->usernameText()->text(), SavedPhone);
}

void TestRegistrationOverLogin::cleanup() {
    m_app.reset();
}

void TestRegistrationOverLogin::clickOn(QWidget *widget) {
    AppHarness::settle(); // what the event loop has still to do (a HUD's going) is done first
    // Clicks the window rather than the widget, at the widget's centre mapped to window
    // coordinates, so a bar or overlay covering that spot receives the click instead.
    QTest::mouseClick(window(), Qt::LeftButton, {}, widget->mapTo(widget->window(), widget->rect().center()));
    AppHarness::settle();
}

void TestRegistrationOverLogin::typeInto(FilteredLineEdit *field, const QString &text) {
    clickOn(field);
    // Focus from the click may arrive only after the event loop turns, so the check retries before
    // any key is sent.
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, text);
}

// Returns null as soon as a screen is not the expected one, so callers fail on QVERIFY(form)
// instead of crashing. Each finishTransition completes a push, so the next top controller is
// already the new screen.
TerminalRegistrationForm *TestRegistrationOverLogin::openForm() {
    clickOn(m_login->findChild<QPushButton *>("registerButton"));
    NavigationController *root = m_app->harness().navigationController();
    if (!root->presentedController())
        return nullptr;
    root->finishTransition();
    auto *entry =
        qobject_cast<Register1NewViewController *>(root->presentedController()->topViewController());
    if (!entry)
        return nullptr;
    entry->DrugstoreAction();
    root->presentedController()->finishTransition();
    auto *kinds = qobject_cast<Register2NewViewController *>(m_app->harness().topViewController());
    if (!kinds)
        return nullptr;
    kinds->ThreeBtnAction(); // a single drugstore
    root->presentedController()->finishTransition();
    AppHarness::settle();
    return qobject_cast<TerminalRegistrationForm *>(m_app->harness().topViewController());
}

void TestRegistrationOverLogin::keysAfterAnAlertNeverReachTheLoginScreen_data() {
    QTest::addColumn<int>("filledUpTo"); // 0 nothing, 1 all up to the franchisee, 2 all but the legal person
    QTest::addColumn<QString>("edited"); // the field the user types into last
    QTest::addColumn<QString>("alert");
    // Each row leaves one required field empty. With nothing filled, the seven typed digits make
    // the phone too short. With the area and licence set, the franchisee is missing. With
    // everything but the legal person set, that name is missing.
    QTest::newRow("a short phone") << 0 << "telTextField"
                                   << "请输入正确的手机号!";
    QTest::newRow("no franchisee") << 1 << "terminalNameTextField"
                                   << "请选择专营商!";
    QTest::newRow("no legal person") << 2 << "orgnizeCodeTextField"
                                     << "请输入法人或负责人姓名!";
}

// The user types into a field of the form, scrolls down and clicks 注册 once: the click lands although
// the keyboard bar goes, the alert names the fault, Enter closes it, and what is typed next never replaces
// the phone saved on the login screen underneath.
void TestRegistrationOverLogin::keysAfterAnAlertNeverReachTheLoginScreen() {
    QFETCH(int, filledUpTo);
    QFETCH(QString, edited);
    QFETCH(QString, alert);
    TerminalRegistrationForm *form = openForm();
    QVERIFY(form);
    if (filledUpTo >= 1) {
        form->telTextField()->setText("13912345678");
        form->codeTextField()->setText("123456");
        form->pwdTextField()->setText("abc12345");
        form->pwdsTextField()->setText("abc12345");
        // Area fields are chosen through their picker, as a user does, rather than set as text.
        QVERIFY(RegistrationFixture::pick(form->provinceTextField(), form->pickerView(), "浙江省"));
        QVERIFY(RegistrationFixture::pick(form->cityTextField(), form->pickerView(), "杭州市"));
        QVERIFY(RegistrationFixture::pick(form->districtTextField(), form->pickerView(), "西湖区"));
        form->licenceNumberTextField()->setText("91330106MA2000001");
    }
    if (filledUpTo >= 2) {
        // Retried until the franchisee rows from the fake reply are in the second picker.
        QTRY_VERIFY(RegistrationFixture::pick(form->franchiseesField(), form->pickerView2(),
                                              "杭州华东医药配送有限公司"));
        QVERIFY(RegistrationFixture::pick(form->enterpriseField(), form->pickerView3(), "桐安营销"));
        form->terminalNameTextField()->setText("西湖大药房");
    }
    auto *field = form->findChild<FilteredLineEdit *>(edited);
    QVERIFY(field);
    form->scrollView()->ensureFieldVisible(field); // scrolled to above the picker, as the user does
    AppHarness::settle();
    typeInto(field, filledUpTo == 0 ? "1380000" : "MA20");
    // The keyboard bar must be up before the click, so the click tests a button press that happens
    // while that bar goes away.
    QTRY_VERIFY(KeyboardManager::shared().toolbar());
    QScrollBar *scroll = form->scrollView()->verticalScrollBar();
    scroll->setValue(scroll->maximum()); // the wheel, down to the button

    clickOn(form->submitButton());
    AlertView *shown = m_app->harness().waitForAlert(2000);
    QVERIFY2(shown, "the first click on 注册 was lost");
    // An alert carries its text as its message or, when the message is empty, as its title.
    QCOMPARE(shown->message().isEmpty() ? shown->title() : shown->message(), alert);
    // Return goes to the focus widget after the alert appears, and the alert is expected to close
    // on it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!AlertView::topVisible());

    // Later keys go to the focus widget, or to the window when nothing has focus. Neither that
    // widget nor the place Tab moves focus to may lie in the login screen, and the saved phone
    // must come through unchanged in the field and in the stored defaults.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(!focus || !m_login->isAncestorOf(focus));
    QTest::keyClicks(focus ? focus : m_app->harness().window(), "99");
    QTest::keyClick(focus ? focus : m_app->harness().window(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : m_app->harness().window(),
                     "7");
    QCOMPARE(m_login->usernameText()->text(), SavedPhone);
    QCOMPARE(UserDefaults::standard().stringForKey("saveusername"), SavedPhone);
}

// The form's back button asks first; Esc is that button.
void TestRegistrationOverLogin::escapeOnTheFormAsksBeforeGoingBack() {
    TerminalRegistrationForm *form = openForm();
    QVERIFY(form);
    typeInto(form->telTextField(), "139");
    // Esc on the phone field must open the same confirmation as the back button. Return accepts
    // it, and after that pop, Alt+Left steps back once more, from the kinds screen to the entry
    // screen.
    QTest::keyClick(form->telTextField(), Qt::Key_Escape);
    AlertView *ask = m_app->harness().waitForAlert(2000);
    QVERIFY(ask);
    QCOMPARE(ask->title(), QString("确定返回吗?"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // 确定
    m_app->harness().navigationController()->presentedController()->finishTransition();
    QVERIFY(qobject_cast<Register2NewViewController *>(m_app->harness().topViewController()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_app->harness().window(),
                    Qt::Key_Left, Qt::AltModifier);
    m_app->harness().navigationController()->presentedController()->finishTransition();
    QVERIFY(qobject_cast<Register1NewViewController *>(m_app->harness().topViewController()));
}

QTEST_MAIN(TestRegistrationOverLogin)
#include "tst_registrationoverlogin.moc"
