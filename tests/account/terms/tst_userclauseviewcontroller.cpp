/*
 * Tests the user terms screen. A data-driven check confirms that TermsDocument::isAllowed admits
 * the bundled document and anchors within it, and refuses other schemes and other bundled files. A
 * load of the page into the controller's web view is followed by a search of its plain text. Two
 * checks confirm that the back action returns to the opener, whether the page sits in a presented
 * navigation controller or was pushed onto the harness's own stack. Each test starts from a new
 * AppHarness, reset defaults and a cleared storyboard with the account scenes registered again.
 */
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/web/WebView.h"
#include "tests/support/app/AppHarness.h"
#include "ui/account/AccountScenes.h"
#include "ui/account/terms/TermsDocument.h"
#include "ui/account/terms/UserClauseViewController.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// The user terms: the bundled page, links that go nowhere, and the way back to the opener.
class TestUserClauseViewController : public QObject {
    Q_OBJECT
private slots:
    // The storyboard is cleared before the account scenes are registered, so the page name and the
    // "to_clause" segue come from a fresh registration in every test.
    void init() {
        m_harness = std::make_unique<AppHarness>();
        UserDefaults::resetStandard();
        Storyboard::main().clear();
        registerAccountScenes();
    }
    void cleanup() {
        // The harness is released before the defaults are reset, in the reverse of the order used
        // in init.
        m_harness.reset();
        UserDefaults::resetStandard();
    }

    void onlyTheDocumentItselfLoads_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the document") << TermsDocument::url() << true;
        // An anchor changes only the fragment, so the same qrc path with a fragment must still
        // count as the document.
        QTest::newRow("an anchor in it") << QUrl("qrc:/provision/provision.html#privacy") << true;
        QTest::newRow("the web") << QUrl("https://example.com/") << false;
        QTest::newRow("a device file") << QUrl("file:///etc/passwd") << false;
        // A different qrc path is refused even though it is bundled, so the rule is the one
        // document, not the qrc scheme.
        QTest::newRow("another bundled file") << QUrl("qrc:/venora.conf") << false;
        QTest::newRow("javascript") << QUrl("javascript:alert(1)") << false;
    }
    void onlyTheDocumentItselfLoads() {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QCOMPARE(TermsDocument::isAllowed(url), allowed);
    }

    void showsTheBundledTerms() {
        auto *page = new UserClauseViewController;
        m_harness->setRoot(page);
        QCOMPARE(page->title(), QString("用户条款"));
        QSignalSpy loaded(page->webView(), &WebView::didFinishLoad);
        // wait() looks for a new emission, so the count check also accepts a finish the spy had
        // already recorded before the wait began.
        QVERIFY(loaded.wait(20000) || loaded.count() > 0);
        // The signal's first argument has to be true for the load to count as a success.
        QCOMPARE(loaded.first().first().toBool(), true);
        QString text;
        // toPlainText answers through the callback rather than returning, so the text is polled
        // below instead of read at once.
        page->webView()->page()->toPlainText([&text](const QString &plain) { text = plain; });
        // An empty string is taken as no answer yet, so a page without text would time out here
        // after 10 s.
        QVERIFY(QTest::qWaitFor([&text] { return !text.isEmpty(); }, 10000));
        QVERIFY(text.contains("积分服务用户条款"));
    }

    void backReturnsToAFormThatPresentedIt() {
        auto *form = new ViewController;
        auto *registration = new NavigationController(form);
        auto *login = new ViewController;
        m_harness->setRoot(login);
        m_harness->navigationController()->presentViewController(registration, false);
        // The field is a child of the form, so its kept text shows that the same form instance is
        // on top after back.
        auto *field = new QLineEdit(form);
        field->setText("13912345678");
        form->performSegue("to_clause");
        // The segue's push is finished explicitly on the presented navigation controller, and
        // settle() runs queued work, before the top controller is read.
        registration->finishTransition();
        AppHarness::settle();
        auto *page = qobject_cast<UserClauseViewController *>(m_harness->topViewController());
        QVERIFY(page);
        page->UserClauseBackAction();
        registration->finishTransition();
        AppHarness::settle();
        QCOMPARE(m_harness->topViewController(), form);
        // Back pops within the registration stack, which stays presented over login.
        QCOMPARE(m_harness->navigationController()->presentedController(), registration);
        QCOMPARE(field->text(), QString("13912345678"));
    }

    void backPopsWhenPushed() {
        auto *opener = new ViewController;
        m_harness->setRoot(opener);
        auto *page = qobject_cast<UserClauseViewController *>(
            Storyboard::main().instantiate("UserClauseViewController"));
        QVERIFY(page);
        m_harness->navigationController()->pushViewController(page, false);
        AppHarness::settle();
        page->UserClauseBackAction();
        // The page was pushed on the harness's own stack, so the pop is finished on that
        // navigation controller.
        m_harness->navigationController()->finishTransition();
        AppHarness::settle();
        QCOMPARE(m_harness->topViewController(), opener);
    }

private:
    std::unique_ptr<AppHarness> m_harness;
};

QTEST_MAIN(TestUserClauseViewController)
#include "tst_userclauseviewcontroller.moc"
