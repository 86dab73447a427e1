#include "DemoMessageStore.h"
#include "DemoSession.h"
#include "SceneRenderer.h"

#include "app/AppDelegate.h"
#include "app/ChineseLocale.h"
#include "app/LaunchScreen.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationBarStyle.h"
#include "platform/screens/PhoneWindow.h"
#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewController.h"
#include "platform/web/WebView.h"
#include "store/DatabaseWorker.h"
#include "tools/devserver/DemoData.h"
#include "tools/devserver/DevServer.h"
#include "ui/account/AccountScenes.h"
#include "ui/account/registration/TerminalRegistrationForm.h"
#include "ui/points/PointsScenes.h"
#include "ui/points/lists/PagingController.h"
#include "ui/points/mall/IntegralShopViewController.h"
#include "ui/points/scan/ScanCodeViewController.h"
#include "ui/shell/ShellScenes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine will not start its sandbox as root (a container, a build machine) and ends the process
    // at the first web scene; a review tool rendering demo pages runs it unsandboxed there.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    prepareShellBeforeApplication();
    preparePointsBeforeApplication();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("venora-screens"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders every registered scene to a PNG file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Where the PNG files go (./screens)."));
    const QCommandLineOption sceneOption({QStringLiteral("s"), QStringLiteral("scene")},
                                         QStringLiteral("Render only this scene (repeatable)."),
                                         QStringLiteral("identifier"));
    const QCommandLineOption settleOption(QStringLiteral("settle"),
                                          QStringLiteral("Milliseconds a scene runs before it is rendered."),
                                          QStringLiteral("ms"), QStringLiteral("300"));
    const QCommandLineOption accountOption(
        QStringLiteral("account"), QStringLiteral("Demo phone to log in as (13800000001, a shop assistant)."),
        QStringLiteral("phone"), QStringLiteral("13800000001"));
    parser.addOption(sceneOption);
    parser.addOption(settleOption);
    parser.addOption(accountOption);
    parser.process(application);
    // Qt's own texts as the client shows them (after the options, whose help stays in one language).
    ChineseLocale::install(&application);

    const QString folder = parser.positionalArguments().value(0, QStringLiteral("screens"));
    QDir output;
    if (!output.mkpath(folder)) {
        std::fprintf(stderr, "venora-screens: cannot create %s\n", qPrintable(folder));
        return 1;
    }

    // A throw-away data folder: rendering never touches the user's own data.
    QTemporaryDir data;
    AppPaths::setDataFolder(data.path());
    AppPaths::ensureCreated();
    AppConfig config = AppConfig::loadDefault();
    config.launchPauseMs = 0;
    // The scenes talk to a development back end of their own, with its demo data.
    DevServer server(config);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "venora-screens: cannot start the demo back end\n");
        return 1;
    }
    config.backendHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
    config.geocoderUrl = QStringLiteral("http://127.0.0.1:%1/reverse").arg(server.port());
    AppConfig::setCurrent(config);
    Clock::setScale(0.0);

    registerShellScenes();
    registerPointsScenes();
    registerAccountScenes();

    AppDelegate delegate;
    AppDelegate::LaunchOptions options;
    options.redirectConsole = false;
    options.installCrashHandler = false;
    delegate.didFinishLaunching(options);
    // The demo messages go into the file once the launch has set it up on the database thread.
    DatabaseWorker::shared().waitForDone();
    NavigationBarStyle::apply();
    // Durations run at scale 0 here; requests still get their full time.
    delegate.baseEngine()->setTimeoutMs(BaseEngine::DefaultTimeoutMs);
    const QString phone = parser.value(accountOption);
    if (!DemoSession::logIn(delegate.baseEngine(), phone, DemoData::demoPassword()))
        std::fprintf(stderr, "venora-screens: the demo login of %s failed; scenes render without a session\n",
                     qPrintable(phone));

    QStringList scenes = parser.values(sceneOption);
    if (scenes.isEmpty())
        scenes = Storyboard::main().sceneIdentifiers();
    SceneRenderer renderer(QDir(folder), parser.value(settleOption).toInt());
    DemoMessageStore::fill(phone, config.backendHost);
    DemoMessageStore::prepareScenes(renderer, config.backendHost);
    // The points centre is told by the home page whose it is.
    renderer.setPreparation(QStringLiteral("IntegralViewController"), [](ViewController *scene) {
        scene->setProperty("isPer", UserDefaults::standard().stringForKey(QStringLiteral("userType")));
    });
    // The registration forms get their kind from the segue that opens them: one kind each.
    const auto registrationKind = [](qint64 code) {
        return [code](ViewController *scene) {
            if (auto *form = qobject_cast<TerminalRegistrationForm *>(scene))
                form->setStoreOrMedical(code);
        };
    };
    renderer.setPreparation(QStringLiteral("Drugstore_MedicalRegister1ViewController"), registrationKind(6));
    renderer.setPreparation(QStringLiteral("Drugstore_MedicalRegister2ViewController"), registrationKind(5));
    int failures = 0;
    for (const QString &scene : scenes) {
        const QString path = renderer.render(scene);
        if (path.isEmpty()) {
            std::fprintf(stderr, "venora-screens: %s not rendered\n", qPrintable(scene));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    // The points centre on one of its tabs.
    const auto centreTab = [](int tag) -> SceneRenderer::Action {
        return [tag](ViewController *scene) {
            return QMetaObject::invokeMethod(scene, "IntegralTabbarItemAction", Q_ARG(int, tag));
        };
    };
    // The mall on one of its pages: the step, then the page loaded (or a few seconds).
    const auto mallPage =
        [](std::function<void(IntegralShopViewController *)> step) -> SceneRenderer::Action {
        return [step](ViewController *scene) {
            auto *mall = qobject_cast<IntegralShopViewController *>(scene);
            if (!mall || !mall->webView())
                return false;
            QEventLoop loop;
            QTimer::singleShot(8000, &loop, &QEventLoop::quit);
            QObject::connect(mall->paging(), &PagingController::changed, &loop, &QEventLoop::quit);
            if (mall->paging()->count() == 0)
                loop.exec();
            QObject::connect(mall->webView(), &WebView::didFinishLoad, &loop, &QEventLoop::quit);
            step(mall);
            loop.exec();
            return true;
        };
    };
    // Scenes as a user leaves them mid-way: a pop-up the scene's own action opens, a field being edited
    // (with the keyboard bar), a dialog open.
    const struct {
        const char *scene;
        SceneRenderer::Action action;
        const char *file;
    } states[] = {
        {"IntegralRuleViewController", SceneRenderer::invoking("SearchAction"),
         "IntegralRuleViewController-search"},
        {"login",
         [](ViewController *scene) {
             auto *field = scene->findChild<QWidget *>(QStringLiteral("usernameText"));
             if (field)
                 field->setFocus();
             return field != nullptr;
         },
         "login-editing"},
        {"scancodesid",
         [](ViewController *scene) {
             auto *scan = qobject_cast<ScanCodeViewController *>(scene);
             if (scan)
                 scan->InputCodeAction();
             return scan != nullptr;
         },
         "scancodesid-manual-entry"},
        {"IntegralViewController", centreTab(101), "IntegralViewController-exchange"},
        {"IntegralViewController", centreTab(102), "IntegralViewController-points"},
        {"IntegralViewController", centreTab(103), "IntegralViewController-rules"},
        {"IntegralViewController", SceneRenderer::invoking("TimePickerAction"),
         "IntegralViewController-timepicker"},
        {"IntegralShopViewController",
         mallPage([](IntegralShopViewController *mall) { mall->openProduct(0); }),
         "IntegralShopViewController-product"},
        {"IntegralShopViewController",
         mallPage([](IntegralShopViewController *mall) { mall->TabbarItemAction(101); }),
         "IntegralShopViewController-cart"},
        {"IntegralShopViewController",
         mallPage([](IntegralShopViewController *mall) { mall->TabbarItemAction(102); }),
         "IntegralShopViewController-orders"},
        {"IntegralShopViewController",
         mallPage([](IntegralShopViewController *mall) { mall->TabbarItemAction(103); }),
         "IntegralShopViewController-address"},
    };
    for (const auto &state : states) {
        const QString scene = QString::fromLatin1(state.scene);
        if (!parser.values(sceneOption).isEmpty() && !scenes.contains(scene))
            continue;
        const QString path = renderer.render(scene, state.action, QString::fromLatin1(state.file));
        if (path.isEmpty()) {
            std::fprintf(stderr, "venora-screens: %s not rendered\n", state.file);
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    // What the window shows during the launch pause.
    if (parser.values(sceneOption).isEmpty()) {
        LaunchScreen launch;
        launch.resize(PhoneWindow::Width, PhoneWindow::Height);
        const QString path = QDir(folder).filePath(QStringLiteral("LaunchScreen.png"));
        if (launch.grab().save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "venora-screens: LaunchScreen not rendered\n");
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
