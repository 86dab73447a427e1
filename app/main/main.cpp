/*
 * Starts the client: restricts file permissions, claims the data folder so one client runs on it,
 * loads and checks the configuration, registers the scenes and shows the launch screen. Exit
 * status 2 means another client holds the folder; 1 means the folder could not be locked or
 * created.
 */
#include "app/AppDelegate.h"
#include "app/ChineseLocale.h"
#include "app/SingleInstance.h"
#include "app/StartupProblem.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "platform/screens/PhoneWindow.h"
#include "ui/account/AccountScenes.h"
#include "ui/points/PointsScenes.h"
#include "ui/shell/ShellScenes.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char *argv[]) {
    // Whatever the client writes (database, caches, photos, logs) is the user's alone.
    ::umask(077);
    prepareShellBeforeApplication();
    preparePointsBeforeApplication();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("venora"));
    QApplication::setOrganizationName(QStringLiteral("venora"));
    ChineseLocale::install(&application);

    SingleInstance instance(AppPaths::dataFolder());
    // The folder must exist before tryLock, since the lock file is placed in it.
    if (!QDir().mkpath(AppPaths::dataFolder()) || !instance.tryLock()) {
        // After a failed lock, an existing lock file is taken as another client holding the
        // folder; without one, locking failed for some other reason.
        if (QFile::exists(instance.lockFilePath())) {
            std::fprintf(stderr, "venora: the client is already running on the data folder %s\n",
                         qPrintable(AppPaths::dataFolder()));
            instance.askRunningInstanceToRaise();
            return 2;
        }
        std::fprintf(stderr, "venora: cannot lock the data folder %s\n", qPrintable(AppPaths::dataFolder()));
        return 1;
    }

    if (!AppPaths::ensureCreated()) {
        std::fprintf(stderr, "venora: cannot create the data folder %s\n",
                     qPrintable(AppPaths::dataFolder()));
        return 1;
    }
    const AppConfig config = AppConfig::loadDefault();
    if (const QString problem = config.validate(); !problem.isEmpty()) {
        const QString line =
            QStringLiteral("configuration %1: %2").arg(AppConfig::defaultConfigPath(), problem);
        // Told on standard error, and in a message box until it is closed where windows can be seen.
        return StartupProblem::tell(line) ? QApplication::exec() : StartupProblem::ExitStatus;
    }
    AppConfig::setCurrent(config);

    registerShellScenes();
    registerPointsScenes();
    registerAccountScenes();

    AppDelegate delegate;
    // showNormal restores a minimised window before it is raised and activated.
    QObject::connect(&instance, &SingleInstance::raiseRequested, &delegate, [&delegate] {
        if (QWidget *window = delegate.window()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    });
    // Connected before didFinishLaunching, so a launchFinished emitted during that call still
    // reaches the handler.
    QObject::connect(&delegate, &AppDelegate::launchFinished, &delegate,
                     [&delegate] { delegate.makeKeyAndVisible(); });
    delegate.showLaunchScreen();
    delegate.didFinishLaunching();
    return application.exec();
}
