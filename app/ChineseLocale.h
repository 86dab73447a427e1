#pragma once

#include <QStringList>

class QCoreApplication;

// Qt's own texts (calendars, context menus, dialogs, web page menus) read Chinese as the rest of the client
// does: the Chinese locale becomes the default and Qt's Chinese translations are installed. Called once
// when the application object exists, before any widget is made.
class ChineseLocale {
public:
    // The catalogs that were found and installed (missing ones are reported on standard error).
    static QStringList install(QCoreApplication *application);
    static QStringList catalogs();
};
