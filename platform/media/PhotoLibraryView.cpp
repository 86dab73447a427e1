/*
 * Browses one folder at a time inside the window and lets the user choose a picture. The
 * constructor builds the bar, the path row and a list over a FolderListing model, then
 * openFolder() resets the state, watches the folder and calls read(). read() lists the folder on a
 * worker thread, one read at a time. onRead() drops results for an older folder, then either shows
 * the rows or keeps them in m_held while the pointer is on the list; Leave and button-release
 * events later show the held rows. The m_chosen flag keeps fileChosen to one emission, and the
 * event filter follows the window's size and handles keys.
 */
#include "PhotoLibraryView.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr int BarHeight = 44;
constexpr int PathRowHeight = 40;

// The buttons never take focus, so keyboard input stays in the list or the path field.
QPushButton *barButton(const QString &text, const QString &objectName) {
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// "~" and "~/..." name the home folder; a relative path is taken from the open folder.
QString expandedPath(const QString &typed, const QString &openFolder) {
    // Surrounding blanks are dropped first: " ~/Pictures " becomes the home folder's Pictures.
    const QString text = typed.trimmed();
    if (text == QLatin1String("~"))
        return QDir::homePath();
    if (text.startsWith(QLatin1String("~/")))
        return QDir::home().filePath(text.mid(2));
    // An absolute typed path is kept as it is. cleanPath folds "..", so "../photos" typed while
    // /home/u/Pictures is open gives /home/u/photos.
    return QDir::cleanPath(QDir(openFolder).absoluteFilePath(text));
}
} // namespace

PhotoLibraryView::PhotoLibraryView(const QString &folder, QWidget *window)
    : QWidget(window) {
    setObjectName(QStringLiteral("photoLibrary"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#photoLibrary { background: white; }"
                       "#photoLibraryBar { background: #f7f7f7; border-bottom: 1px solid #c8c7cc; }"
                       "#photoLibraryBar QPushButton { color: rgb(0,122,255); font-size: 17px; border: none; "
                       "background: transparent; padding: 0 12px; }"
                       "#photoLibraryBar QPushButton:disabled { color: transparent; }"
                       "#folderTitle { color: black; font-size: 17px; font-weight: bold; }"
                       "#pathRow { background: #f7f7f7; border-bottom: 1px solid #c8c7cc; }"
                       "#pathField { font-size: 15px; color: #222222; background: white; "
                       "border: 1px solid #c8c7cc; border-radius: 5px; padding: 3px 6px; }"
                       "#pathField[unknown=\"true\"] { color: rgb(224,64,64); border-color: rgb(224,64,64); }"
                       "#emptyFolder { color: #8e8e93; font-size: 15px; }"
                       "#photoList { border: none; outline: 0; font-size: 16px; color: #222222; }"
                       "#photoList::item { border-bottom: 1px solid #e5e5e5; padding: 12px 12px; }"
                       "#photoList::item:selected { background: #d9d9d9; color: #222222; }"));

    m_model = new FolderListing(this);
    // Created without a parent; the layout below reparents it to this view.
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("photoList"));
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setIconSize(QSize(28, 28));
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Two filters: key presses arrive on the list, while Resize, Leave and button release arrive
    // on its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, &PhotoLibraryView::choose);
    // A held button drags the list as a finger does; a click is still a click.
    QScroller::grabGesture(m_list->viewport(), QScroller::LeftMouseButtonGesture);
    // With overshoot off, the dragged list stops at its ends instead of springing past them.
    QScrollerProperties properties = QScroller::scroller(m_list->viewport())->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    QScroller::scroller(m_list->viewport())->setScrollerProperties(properties);

    // As a child of the viewport, the label is placed in viewport coordinates by the resize
    // filter. It lets mouse events through, so clicks still reach the rows.
    m_empty = new QLabel(QStringLiteral("此文件夹中没有图片"), m_list->viewport());
    m_empty->setObjectName(QStringLiteral("emptyFolder"));
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty->hide();

    m_watcher = new QFileSystemWatcher(this);
    // The watcher can report a path other than the open folder, for instance a change that arrives
    // late for a folder already left; only the open folder is read again.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &changed) {
        if (changed == m_folder)
            read();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildBar();
    buildPathRow();
    // The bar and path row are fetched by the object names that buildBar and buildPathRow give
    // them, so those names must stay in step.
    layout->addWidget(findChild<QWidget *>(QStringLiteral("photoLibraryBar")));
    layout->addWidget(findChild<QWidget *>(QStringLiteral("pathRow")));
    layout->addWidget(m_list, 1);

    // The view covers its window and follows the window's resizes through eventFilter. Without a
    // window it is a top-level window of 375 by 667.
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    } else {
        resize(375, 667);
    }
    openFolder(folder);
}

void PhotoLibraryView::buildBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("photoLibraryBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(BarHeight);
    m_upButton = barButton(QStringLiteral("上一级"), QStringLiteral("upButton"));
    QPushButton *cancel = barButton(QStringLiteral("取消"), QStringLiteral("cancelButton"));
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("folderTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    // The Ignored horizontal policy lets a long folder name be cut short instead of widening the
    // bar.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Equal widths on both sides keep the title centred.
    const int sideWidth = 76;
    m_upButton->setFixedWidth(sideWidth);
    cancel->setFixedWidth(sideWidth);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_upButton);
    row->addWidget(m_title, 1);
    row->addWidget(cancel);
    connect(m_upButton, &QPushButton::clicked, this, &PhotoLibraryView::goUp);
    // After a file has been chosen, Cancel no longer emits anything.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (!m_chosen)
            emit cancelled();
    });
}

void PhotoLibraryView::buildPathRow() {
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("pathRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setFixedHeight(PathRowHeight);
    m_pathField = new QLineEdit;
    m_pathField->setObjectName(QStringLiteral("pathField"));
    m_pathField->setPlaceholderText(QStringLiteral("输入文件夹或图片的路径"));
    m_pathField->installEventFilter(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->addWidget(m_pathField);
    connect(m_pathField, &QLineEdit::returnPressed, this, &PhotoLibraryView::goToTypedPath);
    // Any edit clears the red "unknown" mark that a failed Enter set.
    connect(m_pathField, &QLineEdit::textEdited, this, [this] { markPathUnknown(false); });
}

void PhotoLibraryView::openFolder(const QString &folder) {
    const QString previous = m_folder;
    // The path is normalised, so the string comparisons in onRead, in the watcher handler and in
    // indexOf treat "/a/b/" and "/a/b" as the same folder.
    m_folder = QDir::cleanPath(QDir(folder).absolutePath());
    // Bumping the generation makes a read still in flight for the previous folder be dropped. The
    // held rows and the re-read flag belonged to that folder, so they go too.
    ++m_generation;
    m_held.reset();
    m_listed = false;
    m_readAgain = false;
    m_model->clear(m_folder);
    m_empty->hide();
    m_list->scrollToTop();
    // The previous path is empty only on the first open.
    if (!previous.isEmpty())
        m_watcher->removePath(previous);
    m_watcher->addPath(m_folder);
    const QDir dir(m_folder);
    // A root folder has an empty dirName, so its full path, such as "/", is shown and Up is
    // disabled.
    m_title->setText(dir.isRoot() ? m_folder : dir.dirName());
    m_upButton->setEnabled(!dir.isRoot());
    m_pathField->setText(m_folder);
    markPathUnknown(false);
    read();
}

// At most one read runs at a time. Requests made during a read only set m_readAgain, so several
// changes collapse into one more read after it.
void PhotoLibraryView::read() {
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    // The folder and generation are captured so the result can be checked against what is open
    // when it lands.
    const QString folder = m_folder;
    const int generation = m_generation;
    auto *reading = new QFutureWatcher<QList<FolderListing::Entry>>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading, folder, generation] {
        // The watcher is deleted later because this lambda runs inside its own finished signal.
        reading->deleteLater();
        m_reading = false;
        onRead(folder, generation, reading->result());
        // When a folder is opened during a read, that folder's own read() set m_readAgain, so the
        // new folder is read here once the old read ends.
        if (std::exchange(m_readAgain, false))
            read();
    });
    reading->setFuture(QtConcurrent::run(&FolderListing::read, folder));
}

void PhotoLibraryView::onRead(const QString &folder, int generation,
                              const QList<FolderListing::Entry> &entries) {
    if (generation != m_generation || folder != m_folder)
        return; // another folder was opened meanwhile: its own read follows
    // The first listing of a folder is always shown; a later one waits only while the pointer is
    // on the list.
    if (!m_listed || !pointerIsOnTheList()) {
        m_held.reset();
        showListing(entries);
        return;
    }
    if (entries == m_model->entries())
        return;
    m_held = entries;
    emit listingHeld();
}

void PhotoLibraryView::showListing(const QList<FolderListing::Entry> &entries) {
    // The current row and the scrolled place stay with their entry where it is still there.
    const QString current = m_model->data(m_list->currentIndex(), Qt::DisplayRole).toString();
    const int scrolled = m_list->verticalScrollBar()->value();
    const bool refresh = m_listed;
    m_model->setListing(m_folder, entries);
    m_listed = true;
    if (refresh) {
        m_list->setCurrentIndex(m_model->indexOf(current));
        m_list->verticalScrollBar()->setValue(scrolled);
    }
    // The "empty folder" label shows only for a listing with no entries.
    m_empty->setVisible(entries.isEmpty());
    emit listingShown();
}

bool PhotoLibraryView::pointerIsOnTheList() const {
    // The pointer also counts as on the list when a button is down and the cursor lies inside the
    // viewport's rectangle, as during a drag.
    return m_list->viewport()->underMouse() ||
           (QApplication::mouseButtons() != Qt::NoButton &&
            m_list->viewport()->rect().contains(m_list->viewport()->mapFromGlobal(QCursor::pos())));
}

void PhotoLibraryView::showHeldListing() {
    // If the pointer is still on the list, the rows go on waiting until the next Leave or release.
    if (!m_held || pointerIsOnTheList())
        return;
    const QList<FolderListing::Entry> entries = *std::exchange(m_held, std::nullopt);
    showListing(entries);
}

void PhotoLibraryView::goUp() {
    QDir dir(m_folder);
    // cdUp fails at the root, and then nothing happens.
    if (dir.cdUp())
        openFolder(dir.absolutePath());
}

void PhotoLibraryView::goToTypedPath() {
    const QString path = expandedPath(m_pathField->text(), m_folder);
    const QFileInfo target(path);
    if (target.isDir()) {
        openFolder(path);
        m_list->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A file counts as a picture by its name alone; it is not opened here.
    if (target.isFile() && FolderListing::isPictureName(target.fileName())) {
        if (!m_chosen) {
            m_chosen = true;
            emit fileChosen(path);
        }
        return;
    }
    // Neither a folder nor a picture: the field says so until it is typed into again.
    markPathUnknown(true);
}

void PhotoLibraryView::markPathUnknown(bool unknown) {
    // Returning early when the mark is unchanged avoids repolishing the field on every keystroke.
    if (m_pathField->property("unknown").toBool() == unknown)
        return;
    m_pathField->setProperty("unknown", unknown);
    // The style sheet reads the property when the field is polished again.
    m_pathField->style()->unpolish(m_pathField);
    m_pathField->style()->polish(m_pathField);
}

QModelIndex PhotoLibraryView::indexOf(const QString &path) const {
    const QFileInfo info(QDir::cleanPath(path));
    // The index is invalid unless the path's parent is the open folder and the model already holds
    // that folder: for example before the first listing, or for a file in a subfolder.
    return QDir::cleanPath(info.absolutePath()) == m_folder && m_model->folder() == m_folder
               ? m_model->indexOf(info.fileName())
               : QModelIndex();
}

void PhotoLibraryView::choose(const QModelIndex &index) {
    // After a choice, further clicks and Enter presses are ignored.
    if (m_chosen || !index.isValid())
        return;
    // A folder row opens that folder instead of being chosen.
    if (m_model->isFolder(index)) {
        openFolder(m_model->filePath(index));
        return;
    }
    m_chosen = true;
    emit fileChosen(m_model->filePath(index));
}

bool PhotoLibraryView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        // The empty label sits 24 pixels down, spans the viewport's width and is 30 pixels high.
        m_empty->setGeometry(0, 24, m_list->viewport()->width(), 30);
    } else if (watched == m_list->viewport() &&
               (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonRelease)) {
        // After the release the pointer may still be over the list; then the rows wait on.
        QMetaObject::invokeMethod(this, &PhotoLibraryView::showHeldListing, Qt::QueuedConnection);
    } else if (watched == m_pathField && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Esc in the field leaves the field (the open folder stays), not the library.
        m_pathField->setText(m_folder);
        m_list->setFocus(Qt::OtherFocusReason);
        // Consuming the event keeps Esc from reaching the line edit.
        return true;
    } else if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(m_list->currentIndex());
            return true;
        case Qt::Key_Backspace:
            goUp();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            // Without Alt, Left and Up move the current row as usual.
            if (!alt)
                break;
            goUp();
            return true;
        case Qt::Key_Escape:
            if (!m_chosen)
                emit cancelled();
            return true;
        case Qt::Key_Slash:
        case Qt::Key_AsciiTilde:
            // A path begun in the list goes on in the path field.
            m_pathField->setText(key->text());
            m_pathField->setFocus(Qt::OtherFocusReason);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
