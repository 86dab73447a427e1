#pragma once

#include <QString>

// The phone-like folder layout inside the data folder ($VENORA_HOME, else the platform's app data folder).
class AppPaths {
public:
    static QString dataFolder();
    static QString documents();   // error.log, venora.sqlite, yyzz.png
    static QString caches();      // Library/Caches
    static QString preferences(); // Library/Preferences
    static QString defaultsFile();

    // Creates the folders, private to the user; returns false when one cannot be made. A link found where
    // one of them belongs is moved aside (never followed) and a real folder made in its place.
    static bool ensureCreated();

    // The files and folders of the data folder are the program's own, never links to elsewhere.
    // Whether path itself is a symbolic link (it is not followed).
    static bool isLink(const QString &path);
    // Renames path itself (a link stays a link and what it points at is untouched) to path + suffix, or,
    // when that name is taken, to path + suffix + "-2", "-3"...; never copies and never follows a link. The
    // new path, or an empty text when nothing could be moved.
    static QString moveAside(const QString &path, const QString &suffix);
    // The path with the links among its folders resolved and the file's own name kept: what opening a file
    // without following links needs, so that only a link in the file's own place is refused.
    static QString withRealFolders(const QString &filePath);
    // Tests point the layout somewhere else; an empty text returns to the default.
    static void setDataFolder(const QString &folder);
};
