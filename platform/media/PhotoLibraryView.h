#pragma once

#include <QWidget>

class QFileSystemModel;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;

// The picture library as a phone shows it, inside the window it covers: the folders and pictures of one
// folder under a bar with the folder's name, "上一级" and "取消". A click on a folder opens it, a click on
// a picture chooses it; Enter does the same for the current row, Backspace or Alt+Left goes up, Esc
// cancels. It has no text field, so no keyboard bar comes with it.
class PhotoLibraryView : public QWidget {
    Q_OBJECT
public:
    PhotoLibraryView(const QString &folder, QWidget *window);

    QString folder() const { return m_folder; }
    void openFolder(const QString &folder);
    void goUp();
    QListView *listView() const { return m_list; }
    // The list's row of a file or folder of the open folder (invalid until the folder has been read).
    QModelIndex indexOf(const QString &path) const;

    static QStringList pictureNameFilters();

signals:
    // At most once.
    void fileChosen(const QString &path);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBar();
    void choose(const QModelIndex &index);

    QFileSystemModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_upButton = nullptr;
    QString m_folder;
    bool m_chosen = false;
};
