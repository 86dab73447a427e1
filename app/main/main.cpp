#include "app/AppDelegate.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "ui/account/AccountScenes.h"
#include "ui/points/PointsScenes.h"
#include "ui/shell/ShellScenes.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("venora"));
    QApplication::setOrganizationName(QStringLiteral("venora"));

    if (!AppPaths::ensureCreated()) {
        std::fprintf(stderr, "venora: cannot create the data folder %s\n",
                     qPrintable(AppPaths::dataFolder()));
        return 1;
    }
    const AppConfig config = AppConfig::loadDefault();
    if (const QString problem = config.validate(); !problem.isEmpty()) {
        std::fprintf(stderr, "venora: configuration %s: %s\n", qPrintable(AppConfig::defaultConfigPath()),
                     qPrintable(problem));
        return 1;
    }
    AppConfig::setCurrent(config);

    registerShellScenes();
    registerPointsScenes();
    registerAccountScenes();

    AppDelegate delegate;
    delegate.didFinishLaunching();
    delegate.makeKeyAndVisible();
    return application.exec();
}
