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

    // Creates the folders, private to the user; returns false when one cannot be made.
    static bool ensureCreated();
    // Tests point the layout somewhere else; an empty text returns to the default.
    static void setDataFolder(const QString &folder);
};
