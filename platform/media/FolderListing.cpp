/*
 * A flat list model of one folder's sub-folders and pictures. read() is static and touches no
 * model state, so it can list and sort on another thread. setListing() then swaps in the folder
 * and its rows under a model reset. Lookups and data() check each row against the current list and
 * give empty results for bad indexes.
 */
#include "FolderListing.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>

#include <algorithm>

FolderListing::FolderListing(QObject *parent)
    : QAbstractListModel(parent) {}

QStringList FolderListing::pictureNameFilters() {
    return {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
            QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.webp")};
}

bool FolderListing::isPictureName(const QString &name) {
    const QString suffix = QFileInfo(name).suffix();
    const QStringList filters = pictureNameFilters();
    return std::any_of(filters.cbegin(), filters.cend(), [&suffix](const QString &filter) {
        // mid(2) drops "*." from each filter, so "photo.JPG" matches "*.jpg"; a name without a
        // suffix matches none.
        return filter.mid(2).compare(suffix, Qt::CaseInsensitive) == 0;
    });
}

QList<FolderListing::Entry> FolderListing::read(const QString &folder) {
    QList<Entry> folders;
    QList<Entry> pictures;
    const QFileInfoList found =
        QDir(folder).entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &info : found) {
        if (info.isDir())
            folders.append({info.fileName(), true});
        else if (isPictureName(info.fileName()))
            pictures.append({info.fileName(), false});
    }
    // The client's own locale, whatever the process's is: Chinese names by their reading, numbers by value.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Numeric mode puts "img2" before "img10". The collator is made per call, so threads running
    // read() share none.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byName = [&collator](const Entry &a, const Entry &b) {
        return collator.compare(a.name, b.name) < 0;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(pictures.begin(), pictures.end(), byName);
    return folders + pictures;
}

void FolderListing::setListing(const QString &folder, const QList<Entry> &entries) {
    // The reset brackets the swap so that attached views drop their old indexes first.
    beginResetModel();
    m_folder = folder;
    m_entries = entries;
    endResetModel();
}

void FolderListing::clear(const QString &folder) {
    // Keeps the folder path, with no rows.
    setListing(folder, {});
}

QString FolderListing::filePath(const QModelIndex &index) const {
    return index.isValid() && index.row() < m_entries.size()
               ? QDir(m_folder).filePath(m_entries.at(index.row()).name)
               : QString();
}

bool FolderListing::isFolder(const QModelIndex &index) const {
    return index.isValid() && index.row() < m_entries.size() && m_entries.at(index.row()).folder;
}

QModelIndex FolderListing::indexOf(const QString &name) const {
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).name == name)
            return index(row);
    }
    return {};
}

int FolderListing::rowCount(const QModelIndex &parent) const {
    // Rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FolderListing::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.name;
    case Qt::DecorationRole:
        // The style's own icons, which need no icon theme.
        return QApplication::style()->standardIcon(entry.folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    default:
        return {};
    }
}
