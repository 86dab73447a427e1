#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The rows of one folder as the picture library lists them: its sub-folders, then its pictures, each group
// in the order a person sorts names (numbers by value, case aside); hidden entries and other files are left
// out. The rows change only when a new listing is set: a folder is read by read(), anywhere, and its
// listing handed over in one piece, so that nothing moves between the rows while they are looked at.
class FolderListing : public QAbstractListModel {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        bool folder = false;
        bool operator==(const Entry &other) const = default;
    };

    explicit FolderListing(QObject *parent = nullptr);

    // The folder's rows, read from the file system; may run on any thread.
    static QList<Entry> read(const QString &folder);
    static QStringList pictureNameFilters();
    static bool isPictureName(const QString &name);

    QString folder() const { return m_folder; }
    const QList<Entry> &entries() const { return m_entries; }
    void setListing(const QString &folder, const QList<Entry> &entries);
    void clear(const QString &folder);

    QString filePath(const QModelIndex &index) const;
    bool isFolder(const QModelIndex &index) const;
    // The row of the entry with that name; invalid when there is none.
    QModelIndex indexOf(const QString &name) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QString m_folder;
    QList<Entry> m_entries;
};
