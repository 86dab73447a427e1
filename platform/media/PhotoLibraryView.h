#pragma once

#include "FolderListing.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;

// The picture library as a phone shows it, inside the window it covers: the folders and pictures of one
// folder under a bar with the folder's name, "上一级" and "取消", and a field with the folder's path. A
// click on a folder opens it, a click on a picture chooses it; Enter does the same for the current row,
// letters typed in the list go to the first row they begin, Backspace or Alt+Left goes up, Esc cancels. A
// path typed into the field (or begun with "/" or "~" in the list) opens that folder, or chooses that
// picture, on Enter.
//
// A folder is read off the UI thread and shown in one piece. It is read again when its files change, but
// the new rows wait while the pointer is on the list or a button is held on it: what is under the pointer
// when it clicks is what the user aimed at.
class PhotoLibraryView : public QWidget {
    Q_OBJECT
public:
    PhotoLibraryView(const QString &folder, QWidget *window);

    QString folder() const { return m_folder; }
    void openFolder(const QString &folder);
    void goUp();
    QListView *listView() const { return m_list; }
    QLineEdit *pathField() const { return m_pathField; }
    // The list's row of a file or folder of the open folder (invalid until the folder has been read).
    QModelIndex indexOf(const QString &path) const;
    // Whether the rows show the open folder's listing (false while it is first read).
    bool isListed() const { return m_listed; }
    // Whether a newer listing of the open folder waits for the pointer to leave the list.
    bool isHoldingListing() const { return m_held.has_value(); }

    static QStringList pictureNameFilters() { return FolderListing::pictureNameFilters(); }

signals:
    // At most once.
    void fileChosen(const QString &path);
    void cancelled();
    // The open folder's rows were put in the list; or a newer listing of it came and waits (tests).
    void listingShown();
    void listingHeld();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBar();
    void buildPathRow();
    void choose(const QModelIndex &index);
    void goToTypedPath();
    void markPathUnknown(bool unknown);
    void read();
    void onRead(const QString &folder, int generation, const QList<FolderListing::Entry> &entries);
    void showListing(const QList<FolderListing::Entry> &entries);
    bool pointerIsOnTheList() const;
    void showHeldListing();

    FolderListing *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_upButton = nullptr;
    QLineEdit *m_pathField = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QString m_folder;
    int m_generation = 0; // counts the folders opened: a listing of an earlier one is dropped
    bool m_reading = false;
    bool m_readAgain = false; // the folder changed while it was read
    bool m_listed = false;
    std::optional<QList<FolderListing::Entry>> m_held;
    bool m_chosen = false;
};
