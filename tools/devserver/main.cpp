// venora-devserver: the development back end on loopback, with demo accounts.
#include "DevServer.h"

#include "core/AppConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("venora-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Development back end of the points client."));
    parser.addHelpOption();
    // The default is given as text and is parsed only when the server starts listening.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (default 8686)."),
                                        QStringLiteral("port"), QStringLiteral("8686"));
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("Client configuration (crypto values); default $VENORA_CONFIG."),
        QStringLiteral("file"));
    const QCommandLineOption listOption(QStringLiteral("list-phones"),
                                        QStringLiteral("Print the demo accounts' phone numbers and exit."));
    const QCommandLineOption versionOption(QStringLiteral("offer-version"),
                                           QStringLiteral("Version code the version check offers."),
                                           QStringLiteral("code"));
    const QCommandLineOption urlOption(QStringLiteral("update-url"),
                                       QStringLiteral("Address the version check offers."),
                                       QStringLiteral("url"));
    const QCommandLineOption xmppOption(
        QStringLiteral("xmpp-accounts"),
        QStringLiteral("Prosody configuration in which each newly registered phone gets its XMPP account."),
        QStringLiteral("file"));
    parser.addOptions({portOption, configOption, listOption, versionOption, urlOption, xmppOption});
    parser.process(application);

    const AppConfig config = AppConfig::forTool(parser.value(configOption));
    // validate returns the problem as text, empty when there is none. A bad configuration ends
    // with status 1 before any server is made.
    if (const QString problem = config.validate(); !problem.isEmpty()) {
        std::fprintf(stderr, "venora-devserver: configuration: %s\n", qPrintable(problem));
        return 1;
    }
    AppConfig::setCurrent(config);

    DevServer server(config);
    QTextStream out(stdout);
    // With --list-phones, each demo phone is printed on its own line, and the program exits 0
    // without listening.
    if (parser.isSet(listOption)) {
        for (const DemoAccount &account : server.data().accounts())
            out << account.phone << '\n';
        return 0;
    }
    // offeredVersion changes only when the option is given. Text that is not a number gives 0.
    if (parser.isSet(versionOption))
        server.data().offeredVersion = parser.value(versionOption).toInt();
    // updateUrl is always assigned, so it is empty when the option is absent.
    server.data().updateUrl = parser.value(urlOption);
    if (parser.isSet(xmppOption)) {
        // As the real back end does at registration: the new phone can sign in to the push server at once.
        const QString prosodyConfig = parser.value(xmppOption);
        // The callback copies the file path and the configuration. It starts prosodyctl detached,
        // so the server neither waits for the registration nor sees its result. The arguments are
        // the phone, the XMPP domain and the XMPP password.
        server.data().accountAdded = [prosodyConfig, config](const DemoAccount &account) {
            QProcess::startDetached(QStringLiteral("prosodyctl"),
                                    {QStringLiteral("--config"), prosodyConfig, QStringLiteral("register"),
                                     account.phone, config.xmppDomain, config.xmppPassword});
        };
    }

    // toUInt gives 0 for text that is not a number. A larger value wraps through the quint16 cast:
    // for example, 70000 becomes 4464.
    const quint16 port = quint16(parser.value(portOption).toUInt());
    if (!server.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "venora-devserver: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    // This prints server.port(), not the parsed value, so the line shows the port actually in use.
    out << "venora-devserver on http://127.0.0.1:" << server.port() << "\n";
    out << "demo accounts (password " << DemoData::demoPassword() << "):\n";
    // userType "1" is shown as a shop assistant. Any other value is shown with its type number,
    // plus markers for incomplete details and a missing franchisee.
    for (const DemoAccount &account : server.data().accounts()) {
        const QString kind = account.userType == QLatin1String("1")
                                 ? QStringLiteral("店员")
                                 : QStringLiteral("终端 type %1").arg(account.type);
        out << "  " << account.phone << "  " << kind << "  " << account.name
            << (account.detailsComplete ? "" : "  (资料未完善)")
            << (account.franchiseeId.isEmpty() ? "  (未选专营商)" : "") << '\n';
    }
    // The listing is flushed before exec() blocks, so it appears at once.
    out.flush();
    return application.exec();
}
