#include "core/AppConfig.h"
#include "core/AppPaths.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void builtInIsUsable() {
        const AppConfig config = AppConfig::builtIn();
        QVERIFY2(config.validate().isEmpty(), qPrintable(config.validate()));
        QCOMPARE(config.xmppResource, QString("lumio_app"));
        QCOMPARE(config.launchPauseMs, 1000);
    }

    void fileOverridesOnlyWhatItNames() {
        QTemporaryDir dir;
        const QString path = dir.filePath("venora.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[backend]\nhost=example.test:9000\n[launch]\npauseMs=0\n");
        file.close();
        const AppConfig config = AppConfig::fromFile(path);
        QCOMPARE(config.backendHost, QString("example.test:9000"));
        QCOMPARE(config.launchPauseMs, 0);
        QCOMPARE(config.paramKey, AppConfig::builtIn().paramKey);
    }

    void badKeyIsReported() {
        AppConfig config = AppConfig::builtIn();
        config.paramKey = "short";
        QVERIFY(config.validate().contains("paramKey"));
        config = AppConfig::builtIn();
        config.paramIV = QByteArray(17, 'x');
        QVERIFY(config.validate().contains("paramIV"));
    }

    void configPathPrefersEnvironment() {
        QTemporaryDir dir;
        AppPaths::setDataFolder(dir.path());
        qunsetenv("VENORA_CONFIG");
        QVERIFY(AppConfig::defaultConfigPath().isEmpty());
        QFile inData(dir.filePath("venora.conf"));
        QVERIFY(inData.open(QIODevice::WriteOnly));
        inData.close();
        QCOMPARE(AppConfig::defaultConfigPath(), dir.filePath("venora.conf"));
        qputenv("VENORA_CONFIG", "/elsewhere.conf");
        QCOMPARE(AppConfig::defaultConfigPath(), QString("/elsewhere.conf"));
        qunsetenv("VENORA_CONFIG");
        AppPaths::setDataFolder({});
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
