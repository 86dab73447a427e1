#pragma once

#include <QString>

class QFile;

// The phone-like folder layout inside the data folder ($VENORA_HOME, else the platform's app data folder).
class AppPaths {
public:
    static QString dataFolder();
    static QString documents();   // error.log, venora.sqlite, yyzz.png
    static QString caches();      // Library/Caches
    static QString preferences(); // Library/Preferences
    static QString defaultsFile();
    static QString webPageCache(); // Library/Caches/URLCACHE, where the web page cache keeps its pages
    static QString imageCache();   // Library/Caches/images
    static QString webStorage();   // Library/WebKit, the browser's cookies and local storage
    static QString webCache();     // Library/Caches/WebKit, the browser's own HTTP cache

    // Creates every folder of the layout above, private to the user; returns false when one cannot be made.
    // A link found where one of them belongs is moved aside (never followed) and a real folder made in its
    // place.
    static bool ensureCreated();
    // Makes the folder, and each folder on the way to it from the data folder, where missing (private); a
    // link standing where one of them belongs is moved aside first. Of a folder outside the data folder
    // only the folder itself is looked at. False when it is not a folder of its own afterwards.
    static bool ensureFolder(const QString &path);

    // The files and folders of the data folder are the program's own, never links to elsewhere.
    // Whether path itself is a symbolic link (it is not followed).
    static bool isLink(const QString &path);
    // Renames path itself (a link stays a link and what it points at is untouched) to path + suffix, or,
    // when that name is taken, to path + suffix + "-2", "-3"...; never copies and never follows a link. The
    // new path, or an empty text when nothing could be moved.
    static QString moveAside(const QString &path, const QString &suffix);
    // A link standing at path is moved aside (with a dated suffix) and the move logged; true when no link
    // stands there now.
    static bool moveLinkAside(const QString &path);
    // Opens the regular file for reading without following a link in its place: a link there is moved
    // aside and nothing is opened.
    static bool openForReading(QFile &file);
    // Removes the folder and everything in it without following a link: a link inside is removed as the
    // link it is, a link in the folder's own place is moved aside, and what any of them points at is left
    // alone. True when nothing of it is left there.
    static bool removeFolder(const QString &path);
    // The path with the links among its folders resolved and the file's own name kept: what opening a file
    // without following links needs, so that only a link in the file's own place is refused.
    static QString withRealFolders(const QString &filePath);
    // Tests point the layout somewhere else; an empty text returns to the default.
    static void setDataFolder(const QString &folder);
};
