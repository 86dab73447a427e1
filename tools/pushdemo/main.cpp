// venora-pushdemo: pushes the demo messages (every type) to a logged-in phone through the XMPP server, as
// the back end does.
#include "DemoPusher.h"

#include "core/AppConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("venora-pushdemo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Pushes the demo messages to a phone that is logged in to the client."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("Client configuration; default $VENORA_CONFIG."),
                                          QStringLiteral("file"));
    const QCommandLineOption toOption(QStringLiteral("to"), QStringLiteral("Phone to push to (13800000001)."),
                                      QStringLiteral("phone"), QStringLiteral("13800000001"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("Milliseconds between messages (500)."),
                                            QStringLiteral("ms"), QStringLiteral("500"));
    const QCommandLineOption countOption(
        QStringLiteral("count"),
        QStringLiteral("Messages to send, the demo messages over and over, their titles numbered "
                       "(default: each once); with --interval 0 a burst."),
        QStringLiteral("n"));
    parser.addOptions({configOption, toOption, intervalOption, countOption});
    parser.process(application);

    const AppConfig config = AppConfig::forTool(parser.value(configOption));
    AppConfig::setCurrent(config);
    const QString sender = config.pushSender;
    // pushSender must have a non-empty user before '@'. Only that user part is used, because the
    // domain comes from xmppDomain.
    const qsizetype at = sender.indexOf(QLatin1Char('@'));
    if (at <= 0) {
        std::fprintf(stderr, "venora-pushdemo: [xmpp] pushSender names no account (user@domain)\n");
        return 1;
    }
    DemoPusher::Account account;
    account.host = config.xmppHost;
    account.port = config.xmppPort;
    account.user = sender.left(at);
    account.domain = config.xmppDomain;
    account.password = config.xmppPassword;

    const QString phone = parser.value(toOption);
    const QString host = config.backendHost;
    DemoPusher pusher(account);
    int status = 0;
    // An interval that is not a number gives 0, which sends the messages as a burst.
    const int intervalMs = parser.value(intervalOption).toInt();
    QList<DemoMessage> messages = DemoMessages::all(host, QDateTime::currentDateTime());
    if (parser.isSet(countOption)) {
        // A negative or non-numeric count becomes 0. Then no message is sent, and only the final
        // ping goes out.
        const int count = std::max(0, parser.value(countOption).toInt());
        QList<DemoMessage> repeated;
        // Numbered, so that a message lost or stored twice shows.
        for (int i = 0; i < count; ++i) {
            // The loop cycles through the demo messages. For example, with 3 messages and a count
            // of 7, titles #1 to #7 come from messages 0, 1, 2, 0, 1, 2, 0.
            DemoMessage message = messages.at(i % messages.size());
            message.title += QStringLiteral(" #%1").arg(i + 1);
            repeated << message;
        }
        messages = repeated;
    }
    // Starts once the event loop runs, so that an early failure can end it.
    QTimer::singleShot(0, &pusher, [&] {
        // status, messages and pusher are locals of main captured by reference. They stay alive
        // while exec() runs.
        pusher.push(phone, messages, intervalMs, [&status, &messages, &pusher, phone](const QString &error) {
            if (error.isEmpty()) {
                std::printf("venora-pushdemo: %lld demo messages sent to %s, every one taken by the XMPP "
                            "server\n",
                            qlonglong(messages.size()), qPrintable(phone));
            } else {
                std::fprintf(stderr,
                             "venora-pushdemo: %s; the XMPP server confirmed %d of %lld messages (%d sent)\n",
                             qPrintable(error), pusher.taken(), qlonglong(messages.size()), pusher.sent());
                status = 1;
            }
            // exit passes status on, and exec() returns it.
            QCoreApplication::exit(status);
        });
    });
    // An exec() result of 0 yields the callback's status. Any other result yields 1.
    return application.exec() == 0 ? status : 1;
}
