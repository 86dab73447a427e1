/*
 * Makes Chinese (China) the default locale and, for each listed catalog, loads a translator from
 * Qt's translations folder, returning the catalogs that loaded and installed.
 */
#include "ChineseLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

QStringList ChineseLocale::catalogs() {
    return {QStringLiteral("qtbase"), QStringLiteral("qtmultimedia"), QStringLiteral("qtwebengine")};
}

QStringList ChineseLocale::install(QCoreApplication *application) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList installed;
    for (const QString &catalog : catalogs()) {
        auto *translator = new QTranslator(application);
        // The file is looked up as catalog, "_" and locale name, such as qtbase_zh_CN; loading and
        // installing must both succeed.
        if (translator->load(chinese, catalog, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            installed << catalog;
            continue;
        }
        // A failed translator is deleted at once and the loop goes on.
        delete translator;
        std::fprintf(stderr,
                     "venora: Qt's Chinese texts %s_zh_CN are missing in %s (scripts/deps installs them)\n",
                     qPrintable(catalog), qPrintable(folder));
    }
    return installed;
}
