/*
 * Tests PhotoLibraryView, the folder browser shown inside the app's window, and ImagePicker's use
 * of it. Before each test, init fills a temporary folder with a sub-folder, pictures, a text file
 * and a hidden picture, and shows a phone-sized host window; cleanup deletes that window and with
 * it any view made on it. present() puts a view on the host at the fixture folder, rows() waits
 * until a listing is shown, and click() waits for an entry to be listed before clicking its row.
 * The picker tests point HOME at the fixture folder so the library's starting place is known.
 */
#include "platform/input/KeyboardManager.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/PhotoLibraryView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Slots run in declaration order, with init and cleanup around each one.
class TestPhotoLibraryView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsFoldersAndPicturesInsideTheWindow();
    void clicksOpenFoldersAndChooseOnePicture();
    void keys_data();
    void keys();
    void typedPaths_data();
    void typedPaths();
    void theListingStaysStillUnderThePointer();
    void pickerStartsWherePicturesAre_data();
    void pickerStartsWherePicturesAre();
    void pickerPresentsTheLibraryAndHandsOverTheFile();

private:
    PhotoLibraryView *present();
    QStringList rows(PhotoLibraryView *view) const;
    void click(PhotoLibraryView *view, const QString &name);

    // Made once per fixture object and kept across tests: init rewrites its pictures each time,
    // and files a test adds, such as a-arrived.png, stay for the later ones.
    QTemporaryDir m_dir;
    // Phone-sized host window; views made by present() are its children and are deleted with it in
    // cleanup.
    std::unique_ptr<QWidget> m_window;
};

void TestPhotoLibraryView::init() {
    // The folder: a sub-folder with one picture, pictures of two spellings, a text file, a hidden picture.
    QVERIFY(QDir(m_dir.path()).mkpath("b-album"));
    // One small picture is saved under every name. The names test the order: scan9 and scan10 for
    // number-aware sorting, the upper-case .PNG for extensions in any case, and the leading dot
    // for hidden files.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_dir.filePath("b-album/inner.png")));
    QVERIFY(picture.save(m_dir.filePath("a-shop.jpg")));
    // The format is given here rather than taken from the upper-case suffix.
    QVERIFY(picture.save(m_dir.filePath("c-licence.PNG"), "PNG"));
    QVERIFY(picture.save(m_dir.filePath("scan10.png")));
    QVERIFY(picture.save(m_dir.filePath("scan9.png")));
    QVERIFY(picture.save(m_dir.filePath(".hidden.png")));
    QFile notes(m_dir.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    m_window = std::make_unique<QWidget>();
    m_window->resize(375, 667);
    m_window->show();
    // Waits until the window is exposed, so geometry checks and mouse clicks act on a window that
    // is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPhotoLibraryView::cleanup() {
    m_window.reset();
    // Turns the shared keyboard manager off again, since showsFoldersAndPicturesInsideTheWindow
    // turns it on and the setting would carry into later tests.
    KeyboardManager::shared().setEnabled(false);
}

PhotoLibraryView *TestPhotoLibraryView::present() {
    // The host window owns the view; focus goes to the list so keyClick calls reach it.
    auto *view = new PhotoLibraryView(m_dir.path(), m_window.get());
    view->show();
    view->listView()->setFocus();
    return view;
}

// The names of the open folder's rows, once the folder has been read.
QStringList TestPhotoLibraryView::rows(PhotoLibraryView *view) const {
    // Waits up to 5 s for listingShown only if the view has not yet listed; a timed-out wait is
    // ignored and the current rows are returned, leaving the caller's comparison to fail.
    if (!view->isListed()) {
        QSignalSpy shown(view, &PhotoLibraryView::listingShown);
        (void)shown.wait(5000);
    }
    QAbstractItemModel *model = view->listView()->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

void TestPhotoLibraryView::click(PhotoLibraryView *view, const QString &name) {
    QModelIndex index;
    // Polls up to 5 s until the view has an index for the name inside its current folder, since
    // the listing may not be read yet; the row is then scrolled into view so the centre of its
    // visual rect is on screen.
    QVERIFY(QTest::qWaitFor(
        [&] { return (index = view->indexOf(QDir(view->folder()).filePath(name))).isValid(); }, 5000));
    QListView *list = view->listView();
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

void TestPhotoLibraryView::showsFoldersAndPicturesInsideTheWindow() {
    // With the manager and its automatic toolbar on, the no-toolbar check below tests the view and
    // not a disabled manager.
    KeyboardManager::shared().setEnabled(true);
    KeyboardManager::shared().setEnableAutoToolbar(true);
    PhotoLibraryView *view = present();
    // The view is a child widget covering the host's whole rect, not a window of its own.
    QCOMPARE(view->parentWidget(), m_window.get());
    QVERIFY(!view->isWindow());
    QCOMPARE(view->geometry(), m_window->rect());
    // Folders first, then pictures, each as a person sorts names; nothing hidden, nothing else.
    QCOMPARE(rows(view), (QStringList{"b-album", "a-shop.jpg", "c-licence.PNG", "scan9.png", "scan10.png"}));
    QCOMPARE(view->findChild<QLabel *>("folderTitle")->text(), QDir(m_dir.path()).dirName());
    // Nothing in it is typed into, so no keyboard bar comes up.
    QVERIFY(view->listView()->hasFocus());
    QVERIFY(!KeyboardManager::shared().toolbar());
    // Every part of it stays within the phone-sized window.
    for (QWidget *child : view->findChildren<QWidget *>()) {
        if (child->isVisible())
            QVERIFY2(view->rect().contains(QRect(child->mapTo(view, QPoint(0, 0)), child->size())),
                     qPrintable(child->objectName()));
    }
    // Resizing the host to 320 x 480 must resize the view with it.
    m_window->resize(320, 480);
    QCOMPARE(view->geometry(), QRect(0, 0, 320, 480));
}

void TestPhotoLibraryView::clicksOpenFoldersAndChooseOnePicture() {
    PhotoLibraryView *view = present();
    QSignalSpy chosen(view, &PhotoLibraryView::fileChosen);
    QSignalSpy cancelled(view, &PhotoLibraryView::cancelled);
    // Clicking a folder row opens it rather than choosing it.
    click(view, "b-album");
    QCOMPARE(view->folder(), m_dir.filePath("b-album"));
    QCOMPARE(view->findChild<QLabel *>("folderTitle")->text(), QString("b-album"));
    QCOMPARE(rows(view), QStringList{"inner.png"});
    // upButton goes back to the parent; the view reports its folder as a cleaned path, so the
    // expected value is cleaned too.
    QTest::mouseClick(view->findChild<QPushButton *>("upButton"), Qt::LeftButton);
    QCOMPARE(view->folder(), QDir::cleanPath(m_dir.path()));
    QVERIFY(chosen.isEmpty());

    // Clicking a picture emits fileChosen once, with the file's absolute path.
    click(view, "c-licence.PNG");
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), m_dir.filePath("c-licence.PNG"));
    // A second click, or a cancel, while the choice is being handled changes nothing.
    click(view, "a-shop.jpg");
    QTest::mouseClick(view->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QVERIFY(cancelled.isEmpty());
}

void TestPhotoLibraryView::keys_data() {
    // Paths are relative to the fixture folder. start is the folder opened first; current is the
    // row made current, empty for none; key and modifiers are the keystroke; folder is the one
    // open afterwards; chosen is the picture fileChosen must carry, empty for none; cancelled says
    // whether cancelled fires. For example, Esc in b-album leaves b-album open and fires cancelled
    // once.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("enter on a picture") << ""
                                        << "a-shop.jpg" << int(Qt::Key_Return) << 0 << ""
                                        << "a-shop.jpg" << false;
    QTest::newRow("enter on a folder") << ""
                                       << "b-album" << int(Qt::Key_Enter) << 0 << "b-album"
                                       << "" << false;
    QTest::newRow("backspace goes up") << "b-album"
                                       << "" << int(Qt::Key_Backspace) << 0 << ""
                                       << "" << false;
    QTest::newRow("alt+left goes up") << "b-album"
                                      << "" << int(Qt::Key_Left) << int(Qt::AltModifier) << ""
                                      << "" << false;
    QTest::newRow("esc cancels") << "b-album"
                                 << "" << int(Qt::Key_Escape) << 0 << "b-album"
                                 << "" << true;
}

void TestPhotoLibraryView::keys() {
    QFETCH(QString, start);
    QFETCH(QString, current);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, folder);
    QFETCH(QString, chosen);
    QFETCH(bool, cancelled);
    PhotoLibraryView *view = present();
    view->openFolder(m_dir.filePath(start));
    QSignalSpy chosenSpy(view, &PhotoLibraryView::fileChosen);
    QSignalSpy cancelledSpy(view, &PhotoLibraryView::cancelled);
    // indexOf stays invalid until the folder has been listed, so the row is polled for; it is made
    // current so the key acts on it.
    if (!current.isEmpty()) {
        QModelIndex index;
        QVERIFY(QTest::qWaitFor([&] { return (index = view->indexOf(m_dir.filePath(current))).isValid(); }));
        view->listView()->setCurrentIndex(index);
    }
    // Modifiers travel through the data table as an int and are cast back here.
    QTest::keyClick(view->listView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(view->folder(), QDir::cleanPath(m_dir.filePath(folder)));
    QCOMPARE(chosenSpy.size(), chosen.isEmpty() ? 0 : 1);
    if (!chosen.isEmpty())
        QCOMPARE(chosenSpy.at(0).at(0).toString(), m_dir.filePath(chosen));
    QCOMPARE(cancelledSpy.size(), cancelled ? 1 : 0);
}

// A path typed into the field, or begun with "/" or "~" in the list, opens its folder or chooses its picture
// on Enter; anything else is marked in the field and changes nothing.
void TestPhotoLibraryView::typedPaths_data() {
    // An @ in typed is replaced with the fixture path before typing. folder and chosen are
    // relative to the fixture, with "~" meaning the home folder; unknown says the field must be
    // marked. "b-album/../b-album/" is resolved against the open folder and cleaned. notes.txt
    // exists but is no picture, and is refused like a missing path.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("a folder of the open one") << "b-album"
                                              << "b-album"
                                              << "" << false;
    QTest::newRow("a picture by its full path") << "@/b-album/inner.png"
                                                << ""
                                                << "b-album/inner.png" << false;
    QTest::newRow("a folder up and back") << "b-album/../b-album/"
                                          << "b-album"
                                          << "" << false;
    QTest::newRow("home") << "~"
                          << "~"
                          << "" << false;
    QTest::newRow("no such thing") << "@/gone"
                                   << ""
                                   << "" << true;
    QTest::newRow("not a picture") << "notes.txt"
                                   << ""
                                   << "" << true;
}

void TestPhotoLibraryView::typedPaths() {
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QString, chosen);
    QFETCH(bool, unknown);
    // On Unix-like systems the replaced "@/b-album/inner.png" becomes an absolute path starting
    // with "/", so it takes the list branch below.
    typed.replace("@", m_dir.path());
    PhotoLibraryView *view = present();
    QSignalSpy chosenSpy(view, &PhotoLibraryView::fileChosen);
    QLineEdit *field = view->pathField();
    // The field starts out showing the open folder's cleaned path.
    QCOMPARE(field->text(), QDir::cleanPath(m_dir.path()));
    if (typed.startsWith('/') || typed.startsWith('~')) {
        // A path begun in the list goes on in the field.
        QTest::keyClick(view->listView(), typed.startsWith('/') ? Qt::Key_Slash : Qt::Key_AsciiTilde);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), typed.left(1));
        QTest::keyClicks(field, typed.mid(1));
    } else {
        field->setFocus();
        // selectAll makes the typed text replace the shown path instead of being added to it.
        field->selectAll();
        QTest::keyClicks(field, typed);
    }
    QTest::keyClick(field, Qt::Key_Return);
    // HOME is not changed in this test, so "~" expects the real home folder.
    const QString expected = folder == "~" ? QDir::homePath() : QDir::cleanPath(m_dir.filePath(folder));
    QCOMPARE(view->folder(), expected);
    QCOMPARE(chosenSpy.size(), chosen.isEmpty() ? 0 : 1);
    if (!chosen.isEmpty())
        QCOMPARE(chosenSpy.at(0).at(0).toString(), m_dir.filePath(chosen));
    QCOMPARE(field->property("unknown").toBool(), unknown);
    // After a folder change that succeeds, the field shows the new folder and focus goes back to
    // the list; choices and refusals skip this check.
    if (!unknown && chosen.isEmpty()) {
        QCOMPARE(field->text(), expected);
        QVERIFY(view->listView()->hasFocus());
    }
}

// While the pointer is on the list, the rows stay where they are, however the folder changes: a new
// picture shows once the pointer has left, and a click meanwhile chooses the picture it was aimed at.
void TestPhotoLibraryView::theListingStaysStillUnderThePointer() {
    PhotoLibraryView *view = present();
    const QStringList before = rows(view);
    QListView *list = view->listView();
    // c-licence.PNG is aimed at because a-arrived.png, added below, sorts before it among the
    // pictures: an updated listing would shift it and put another row under the pointer.
    const QModelIndex aimed = view->indexOf(m_dir.filePath("c-licence.PNG"));
    const QPoint at = list->visualRect(aimed).center();
    QTest::mouseMove(list->viewport(), at);
    // Polled, because the hover state follows the synthetic move only once events are processed.
    QTRY_VERIFY(list->viewport()->underMouse());

    // A picture that sorts before the aimed one arrives.
    QSignalSpy held(view, &PhotoLibraryView::listingHeld);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_dir.filePath("a-arrived.png")));
    // listingHeld marks that the view saw the new file and kept the old rows; up to 10 s is
    // allowed for it to notice.
    QVERIFY(held.wait(10000));
    QCOMPARE(rows(view), before);
    QCOMPARE(list->indexAt(at).data().toString(), QString("c-licence.PNG"));

    // The pointer leaves: the rows come up to date.
    QSignalSpy shown(view, &PhotoLibraryView::listingShown);
    // Moving onto the path field takes the pointer off the list, which must release the held
    // listing.
    QTest::mouseMove(view->pathField());
    QVERIFY(shown.wait(5000));
    QVERIFY(rows(view).contains("a-arrived.png"));
    QVERIFY(!view->isHoldingListing());

    // Back on the list, a change is held again, and the click takes what was under the pointer.
    QTest::mouseMove(list->viewport(), at);
    QTRY_VERIFY(list->viewport()->underMouse());
    // Read again, because after the update the point may lie on a different entry than
    // c-licence.PNG.
    const QString underPointer = list->indexAt(at).data().toString();
    QVERIFY(picture.save(m_dir.filePath("a-arrived-too.png")));
    QVERIFY(held.wait(10000));
    QSignalSpy chosen(view, &PhotoLibraryView::fileChosen);
    // The click comes while a second change is held, and must choose the entry shown at that
    // point, not the one the fresh listing would put there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), m_dir.filePath(underPointer));
}

// The library opens the pictures folder, or the home folder where there is none.
void TestPhotoLibraryView::pickerStartsWherePicturesAre_data() {
    QTest::addColumn<bool>("picturesFolder");
    QTest::newRow("a pictures folder") << true;
    QTest::newRow("no pictures folder") << false;
}

void TestPhotoLibraryView::pickerStartsWherePicturesAre() {
    QFETCH(bool, picturesFolder);
    // HOME is pointed at the fixture and XDG_CONFIG_HOME unset, so the pictures folder is looked
    // for under the fixture. The guard restores HOME, and sets XDG_CONFIG_HOME back only if it had
    // a non-empty value.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", m_dir.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        if (!config.isEmpty())
            qputenv("XDG_CONFIG_HOME", config);
    });
    if (picturesFolder)
        QVERIFY(QDir(m_dir.path()).mkpath("Pictures"));
    // Removes Pictures after each row, since m_dir outlives the row; otherwise the "no pictures
    // folder" row would still find the folder the first row made.
    const auto removePictures = qScopeGuard([this] { QDir(m_dir.filePath("Pictures")).removeRecursively(); });
    ImagePicker picker;
    picker.present(m_window.get());
    // The view is looked up among the host window's descendants.
    auto *view = m_window->findChild<PhotoLibraryView *>();
    QVERIFY(view);
    QCOMPARE(view->folder(), QDir::cleanPath(picturesFolder ? m_dir.filePath("Pictures") : m_dir.path()));
    picker.dismiss();
}

void TestPhotoLibraryView::pickerPresentsTheLibraryAndHandsOverTheFile() {
    // Without a pictures folder the library opens the home folder.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", m_dir.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        if (!config.isEmpty())
            qputenv("XDG_CONFIG_HOME", config);
    });
    // A screen below a 64-pixel bar, holding an upload button and a form field; the picker is
    // presented from this screen, not from the host.
    auto *screen = new QWidget(m_window.get());
    screen->setGeometry(0, 64, 375, 603);
    auto *upload = new QPushButton("upload", screen);
    auto *field = new QLineEdit(screen);
    field->move(0, 100);
    screen->show();
    // The host must be the active window, so that the focus given to upload is real and can be
    // checked after dismissal.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    upload->setFocus();
    ImagePicker picker;
    QSignalSpy picked(&picker, &ImagePicker::didFinishPicking);
    picker.present(screen);
    auto *view = m_window->findChild<PhotoLibraryView *>();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    // Although presented from the screen, the view covers the whole host window.
    QCOMPARE(view->geometry(), m_window->rect());
    QCOMPARE(view->folder(), QDir::cleanPath(m_dir.path()));
    click(view, "a-shop.jpg");
    QCOMPARE(picked.size(), 1);
    // didFinishPicking carries a PickedMedia as its first argument; for this JPEG its type must be
    // public.image.
    const auto media = picked.at(0).at(0).value<PickedMedia>();
    QCOMPARE(media.mediaType(), QString("public.image"));
    QCOMPARE(media.filePath(), m_dir.filePath("a-shop.jpg"));
    QVERIFY(view->listView()->hasFocus());
    picker.dismiss();
    // Polled, as the view need not be gone at once after dismiss.
    QTRY_VERIFY(!m_window->findChild<PhotoLibraryView *>());
    // The focus is back on the button, not handed on to the form's field.
    QVERIFY(upload->hasFocus());
    QVERIFY(!field->hasFocus());
}

QTEST_MAIN(TestPhotoLibraryView)
#include "tst_photolibraryview.moc"
