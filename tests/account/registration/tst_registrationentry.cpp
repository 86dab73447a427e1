/*
 * Drives the first steps of registration on a bare harness. It covers the table of six
 * registration kinds and its lookups by branch button and by code, then the entry screen's two
 * branch buttons leading to the kind choice and on to a form, and finally the back actions. Each
 * test gets a new harness, reset user defaults and freshly registered account scenes, with a plain
 * view controller as the root from which the registration stack is presented.
 */
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "tests/support/app/AppHarness.h"
#include "ui/account/AccountScenes.h"
#include "ui/account/registration/Register1NewViewController.h"
#include "ui/account/registration/Register2NewViewController.h"
#include "ui/account/registration/TerminalRegistrationForm.h"
#include "ui/shell/common/RegistrationKind.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The entry of registration: the kind table, the branch and kind choice, and leaving the stack.
class TestRegistrationEntry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void kindTable_data();
    void kindTable();
    void unknownCodesAreNoKind();
    void buttonsOpenTheirForm_data();
    void buttonsOpenTheirForm();
    void formIgnoresACodeItDoesNotServe();
    void backOnTheKindChoicePopsOne();
    void backOnTheEntryClosesTheWholeStack();

private:
    Register1NewViewController *openEntry();
    NavigationController *registrationStack() const;

    std::unique_ptr<AppHarness> m_harness;
    QPointer<ViewController> m_login;
};

void TestRegistrationEntry::init() {
    m_harness = std::make_unique<AppHarness>();
    UserDefaults::resetStandard();
    Storyboard::main().clear();
    registerAccountScenes();
    m_login = new ViewController;
    m_harness->setRoot(m_login);
}

void TestRegistrationEntry::cleanup() {
    m_harness.reset();
    UserDefaults::resetStandard();
}

NavigationController *TestRegistrationEntry::registrationStack() const {
    NavigationController *root = m_harness->navigationController();
    // Transitions of both the root and the presented stack are finished and events are settled, so
    // the stack returned, or nullptr once it is dismissed, reflects the last action.
    root->finishTransition();
    AppHarness::settle();
    NavigationController *presented = root->presentedController();
    if (presented)
        presented->finishTransition();
    AppHarness::settle();
    return presented;
}

Register1NewViewController *TestRegistrationEntry::openEntry() {
    m_login->performSegue("to_registernew");
    NavigationController *stack = registrationStack();
    // Returns nullptr if nothing was presented or if the top is not the entry screen.
    return stack ? qobject_cast<Register1NewViewController *>(stack->topViewController()) : nullptr;
}

void TestRegistrationEntry::kindTable_data() {
    QTest::addColumn<int>("branch");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("secondForm");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("terminalKind");
    // Columns are: branch (0 holds the kinds behind the drugstore button), button 1 to 3 within
    // it, the kind's code, whether it uses the second form, then title, request path and terminal
    // kind. Terminal kinds do not follow code order: code 6 maps to 1, code 9 to 9.
    QTest::newRow("chain headquarters") << 0 << 1 << 4 << false << "连锁总部注册"
                                        << "/mt/chainStoreInsert" << 2;
    QTest::newRow("chain store") << 0 << 2 << 5 << true << "连锁门店注册"
                                 << "/mt/chainDoorStoreInsert" << 3;
    QTest::newRow("single drugstore") << 0 << 3 << 6 << false << "单体药店注册"
                                      << "/mt/monomerStoreInsert" << 1;
    QTest::newRow("township") << 1 << 1 << 7 << false << "乡镇卫生院注册"
                              << "/mt/townshipInsert" << 4;
    QTest::newRow("village") << 1 << 2 << 8 << true << "乡镇一体化村卫生室注册"
                             << "/mt/villageClinicInsert" << 5;
    QTest::newRow("other medical") << 1 << 3 << 9 << false << "其他医疗机构注册"
                                   << "/mt/otherStoreInsert" << 9;
}

void TestRegistrationEntry::kindTable() {
    QFETCH(int, branch);
    QFETCH(int, button);
    QFETCH(int, code);
    QFETCH(bool, secondForm);
    QFETCH(QString, title);
    QFETCH(QString, path);
    QFETCH(int, terminalKind);
    const RegistrationKind *kind = RegistrationKinds::forButton(RegistrationBranch(branch), button);
    QVERIFY(kind);
    // Both lookups return the same table entry, compared by pointer.
    QCOMPARE(kind, RegistrationKinds::forCode(code));
    QCOMPARE(int(kind->code), code);
    QCOMPARE(kind->form, secondForm ? RegistrationFormKind::Second : RegistrationFormKind::First);
    QCOMPARE(kind->title, title);
    QCOMPARE(kind->path, path);
    QCOMPARE(int(kind->terminalKind), terminalKind);
    // Only the second-form kinds, codes 5 and 8, carry a master code alert.
    QCOMPARE(kind->masterCodeAlert.isEmpty(), !secondForm);
}

void TestRegistrationEntry::unknownCodesAreNoKind() {
    // Codes below 4 or above 9 name no kind, and no branch has a fourth button.
    for (int code : {0, 1, 2, 3, 10, -4})
        QVERIFY2(!RegistrationKinds::forCode(code), qPrintable(QString::number(code)));
    QVERIFY(!RegistrationKinds::forButton(RegistrationBranch::Drugstore, 4));
    QCOMPARE(RegistrationKinds::all().size(), 6);
}

void TestRegistrationEntry::buttonsOpenTheirForm_data() {
    QTest::addColumn<bool>("medical");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("secondForm");
    QTest::newRow("drugstore 1") << false << 1 << 4 << false;
    QTest::newRow("drugstore 2") << false << 2 << 5 << true;
    QTest::newRow("drugstore 3") << false << 3 << 6 << false;
    QTest::newRow("medical 1") << true << 1 << 7 << false;
    QTest::newRow("medical 2") << true << 2 << 8 << true;
    QTest::newRow("medical 3") << true << 3 << 9 << false;
}

void TestRegistrationEntry::buttonsOpenTheirForm() {
    QFETCH(bool, medical);
    QFETCH(int, button);
    QFETCH(int, code);
    QFETCH(bool, secondForm);
    Register1NewViewController *entry = openEntry();
    QVERIFY(entry);
    QTest::mouseClick(medical ? entry->medicalButton() : entry->drugstoreButton(), Qt::LeftButton);
    NavigationController *stack = registrationStack();
    auto *kinds = qobject_cast<Register2NewViewController *>(stack->topViewController());
    QVERIFY(kinds);
    // The kind screen learns its branch as 0 for the drugstore button and 1 for the medical one.
    QCOMPARE(kinds->storeOrMedical(), medical ? 1 : 0);
    QVERIFY(!kinds->imageView(button)->pixmap().isNull()); // "register<code>.png" is bundled

    QTest::mouseClick(kinds->kindButton(button), Qt::LeftButton);
    stack = registrationStack();
    auto *form = qobject_cast<TerminalRegistrationForm *>(stack->topViewController());
    QVERIFY(form);
    // The form receives the kind's code: for example, medical button 2 gives code 8 and the second
    // form with its master code field.
    QCOMPARE(form->storeOrMedical(), code);
    QCOMPARE(form->formKind(), secondForm ? RegistrationFormKind::Second : RegistrationFormKind::First);
    QCOMPARE(form->title(), RegistrationKinds::forCode(code)->title);
    QCOMPARE(form->masterCodeTextField() != nullptr, secondForm);
    // Entry, kind choice and form are all on one stack.
    QCOMPARE(stack->viewControllers().size(), 3);
}

void TestRegistrationEntry::formIgnoresACodeItDoesNotServe() {
    TerminalRegistrationForm first(RegistrationFormKind::First);
    first.setStoreOrMedical(5);
    // A first form rejects 5, a second-form code, and keeps 0; 3 is no kind at all.
    QCOMPARE(first.storeOrMedical(), 0);
    QVERIFY(!first.kind());
    first.setStoreOrMedical(3);
    QVERIFY(!first.kind());
    TerminalRegistrationForm second(RegistrationFormKind::Second);
    second.setStoreOrMedical(8);
    // A second form accepts 8 and resolves it to the village health room kind.
    QCOMPARE(second.kind()->code, RegistrationCode::VillageHealthRoom);
}

void TestRegistrationEntry::backOnTheKindChoicePopsOne() {
    Register1NewViewController *entry = openEntry();
    entry->DrugstoreAction();
    NavigationController *stack = registrationStack();
    QCOMPARE(stack->viewControllers().size(), 2);
    auto *kinds = qobject_cast<Register2NewViewController *>(stack->topViewController());
    // Back on the kind choice pops only itself, leaving the entry on top of the same stack.
    kinds->Register2BackAction();
    stack = registrationStack();
    QVERIFY(stack);
    QCOMPARE(stack->topViewController(), entry);
}

void TestRegistrationEntry::backOnTheEntryClosesTheWholeStack() {
    Register1NewViewController *entry = openEntry();
    entry->MedicalTreatmentAction();
    registrationStack();
    // Back on the entry dismisses the whole stack, even with the kind choice pushed over it,
    // leaving the login controller on top.
    entry->Register1BackAction();
    QVERIFY(!registrationStack());
    QCOMPARE(m_harness->topViewController(), m_login.data());
}

QTEST_MAIN(TestRegistrationEntry)
#include "tst_registrationentry.moc"
