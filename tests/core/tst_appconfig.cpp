/*
 * Checks AppConfig's sources of settings: the built-in values, an INI file read by fromFile(), and
 * the choice of which file to read. Whatever the source, validate() judges the result, returning
 * an empty string when the config is usable and otherwise text naming the offending key or the
 * file; the tests inspect that text only by substring. Each test writes its files into its own
 * temporary folder, and the tests that set VENORA_CONFIG or the AppPaths data folder unset them
 * before returning, so later tests see neither.
 */
#include "core/AppConfig.h"
#include "core/AppPaths.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void builtInIsUsable() {
        const AppConfig config = AppConfig::builtIn();
        // The second argument prints the reported problem when the built-in values fail their own
        // validation.
        QVERIFY2(config.validate().isEmpty(), qPrintable(config.validate()));
        QCOMPARE(config.xmppResource, QString("lumio_app"));
        QCOMPARE(config.launchPauseMs, 1000);
        QCOMPARE(config.xmppPingIntervalMs, 60000);
        QCOMPARE(config.xmppPingTimeoutMs, 20000);
        QCOMPARE(config.xmppStableSessionMs, 60000);
        QCOMPARE(config.requestDeadlineSeconds, 60);
    }

    // As written by hand, and as some editors save it: with a UTF-8 byte-order mark and CRLF line ends.
    void fileOverridesOnlyWhatItNames_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("plain") << QByteArray() << QByteArray("\n");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf") << QByteArray("\n");
        QTest::newRow("byte-order mark and CRLF") << QByteArray("\xef\xbb\xbf") << QByteArray("\r\n");
    }
    void fileOverridesOnlyWhatItNames() {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, lineEnd);
        QTemporaryDir dir;
        const QString path = dir.filePath("venora.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The same settings in three encodings: replace() turns each "\n" into the row's line end,
        // and the row's start bytes go before the first section header.
        file.write(start +
                   QByteArray("[backend]\nhost=example.test:9000\ndeadlineSeconds=45\n[launch]\npauseMs="
                              "0\n[xmpp]\npingIntervalMs=45000\n")
                       .replace("\n", lineEnd));
        file.close();
        QVERIFY2(AppConfig::fromFile(path).validate().isEmpty(),
                 qPrintable(AppConfig::fromFile(path).validate()));
        const AppConfig config = AppConfig::fromFile(path);
        QCOMPARE(config.backendHost, QString("example.test:9000"));
        QCOMPARE(config.requestDeadlineSeconds, 45);
        QCOMPARE(config.launchPauseMs, 0);
        QCOMPARE(config.xmppPingIntervalMs, 45000);
        // Keys the file does not name keep their built-in values: pingTimeoutMs stays at the 20000
        // checked in builtInIsUsable, and paramKey is unchanged.
        QCOMPARE(config.xmppPingTimeoutMs, 20000);
        QCOMPARE(config.paramKey, AppConfig::builtIn().paramKey);
    }

    void badKeyIsReported() {
        AppConfig config = AppConfig::builtIn();
        // Each step changes one field of an otherwise valid built-in config, so the report can
        // only be about that field.
        config.paramKey = "short";
        QVERIFY(config.validate().contains("paramKey"));
        config = AppConfig::builtIn();
        config.paramIV = QByteArray(17, 'x');
        QVERIFY(config.validate().contains("paramIV"));
    }

    // A file that does not say what it means is refused with the key or the file named, never read as the
    // built-in value.
    void hostileFileIsRefused_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem");
        // 2000000000 ms is about 23 days; in every row the problem column is text that must appear
        // in the report, naming the section and key.
        QTest::newRow("pause of 23 days")
            << QByteArray("[launch]\npauseMs=2000000000\n") << "[launch] pauseMs";
        QTest::newRow("negative pause") << QByteArray("[launch]\npauseMs=-5\n") << "[launch] pauseMs";
        QTest::newRow("no deadline") << QByteArray("[backend]\ndeadlineSeconds=0\n")
                                     << "[backend] deadlineSeconds";
        QTest::newRow("deadline of a day")
            << QByteArray("[backend]\ndeadlineSeconds=86400\n") << "[backend] deadlineSeconds";
        QTest::newRow("port out of range") << QByteArray("[xmpp]\nport=99999\n") << "[xmpp] port";
        QTest::newRow("port not a number") << QByteArray("[xmpp]\nport=5222x\n") << "[xmpp] port";
        QTest::newRow("key not Latin-1")
            << QByteArray("[crypto]\nparamKey=Vn7Qp2Lx9Rt4Kb6\xe5\xaf\x86\n") << "[crypto] paramKey";
        QTest::newRow("key in Latin-1 but not ASCII")
            << QByteArray("[crypto]\nparamIV=3hT8wZ1cY5nE0u\xc3\xa9\n") << "[crypto] paramIV";
        QTest::newRow("signing integer zero") << QByteArray("[crypto]\nsignM=0\n") << "[crypto] signM";
        QTest::newRow("a ping every millisecond")
            << QByteArray("[xmpp]\npingIntervalMs=1\n") << "[xmpp] pingIntervalMs";
        QTest::newRow("a day to answer a ping")
            << QByteArray("[xmpp]\npingTimeoutMs=86400000\n") << "[xmpp] pingTimeoutMs";
        QTest::newRow("a session must last a day")
            << QByteArray("[xmpp]\nstableSessionMs=86400000\n") << "[xmpp] stableSessionMs";
        QTest::newRow("tls neither true nor false") << QByteArray("[xmpp]\ntls=maybe\n") << "[xmpp] tls";
        // An unrecognised key is reported by its section/key path rather than ignored.
        QTest::newRow("misspelt key") << QByteArray("[xmpp]\nprot=5222\n") << "unknown key \"xmpp/prot\"";
        // For the JSON and binary rows the expected text is empty, which every string contains, so
        // these rows only require that something is reported.
        QTest::newRow("JSON") << QByteArray(R"({"backend": {"host": "example.test"}})") << "";
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") << "";
    }
    void hostileFileIsRefused() {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QFile file(dir.filePath("venora.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QString reported = AppConfig::fromFile(file.fileName()).validate();
        QVERIFY2(!reported.isEmpty(), "accepted");
        QVERIFY2(reported.contains(problem), qPrintable(reported));
    }

    void missingFileIsRefused() {
        // A file that cannot be read gives a config that fails validation, not one carrying the
        // built-in values.
        QVERIFY(AppConfig::fromFile("/nonexistent/venora.conf").validate().contains("cannot be read"));
    }

    void configPathPrefersEnvironment() {
        QTemporaryDir dir;
        AppPaths::setDataFolder(dir.path());
        qunsetenv("VENORA_CONFIG");
        // With VENORA_CONFIG unset and no venora.conf in the data folder there is no path; an
        // empty venora.conf there is enough to be chosen.
        QVERIFY(AppConfig::defaultConfigPath().isEmpty());
        QFile inData(dir.filePath("venora.conf"));
        QVERIFY(inData.open(QIODevice::WriteOnly));
        inData.close();
        QCOMPARE(AppConfig::defaultConfigPath(), dir.filePath("venora.conf"));
        // The environment wins even though the test never creates /elsewhere.conf.
        qputenv("VENORA_CONFIG", "/elsewhere.conf");
        QCOMPARE(AppConfig::defaultConfigPath(), QString("/elsewhere.conf"));
        qunsetenv("VENORA_CONFIG");
        // Resetting both the variable and the data folder keeps them from leaking into other
        // tests.
        AppPaths::setDataFolder({});
    }

    // A tool: the file given, else $VENORA_CONFIG only when it exists, else the built-in one.
    void toolConfigOrder() {
        QTemporaryDir dir;
        // A QVERIFY failing inside the lambda returns only from the lambda, not from the test,
        // though QTest still records the failure.
        auto write = [&dir](const char *name, const QByteArray &host) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[backend]\nhost=" + host + "\n");
        };
        write("given.conf", "given.test:1");
        write("env.conf", "env.test:2");
        qputenv("VENORA_CONFIG", dir.filePath("env.conf").toUtf8());
        QCOMPARE(AppConfig::forTool(dir.filePath("given.conf")).backendHost, QString("given.test:1"));
        QCOMPARE(AppConfig::forTool({}).backendHost, QString("env.test:2"));
        // Unlike defaultConfigPath(), forTool() passes over a VENORA_CONFIG that names a missing
        // file and falls back to the built-in host.
        qputenv("VENORA_CONFIG", dir.filePath("missing.conf").toUtf8());
        QCOMPARE(AppConfig::forTool({}).backendHost, AppConfig::builtIn().backendHost);
        qunsetenv("VENORA_CONFIG");
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
