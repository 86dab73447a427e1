#include "app/StartupProblem.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

// A configuration the client cannot start with is told on standard error in one line and, where windows
// can be seen, in a message box whose closing ends the client; a configuration an editor saved with a
// byte-order mark is read.
class TestStartupProblem : public QObject {
    Q_OBJECT
private slots:
    void theClientStartsOrTellsWhy_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("starts");
        const QByteArray config =
            "[backend]\r\nhost=127.0.0.1:9\r\n[xmpp]\r\nport=9\r\n[launch]\r\npauseMs=0\r\n";
        QTest::newRow("byte-order mark and CRLF") << "\xef\xbb\xbf" + config << true;
        QTest::newRow("JSON") << QByteArray(R"({"backend": {"host": "example.test"}})") << false;
    }
    void theClientStartsOrTellsWhy() {
        QFETCH(QByteArray, content);
        QFETCH(bool, starts);
        QTemporaryDir home;
        const QString path = home.filePath("my venora.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VENORA_HOME", home.path());
        env.insert("VENORA_CONFIG", path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(VENORA_EXECUTABLE), {});
        QVERIFY(client.waitForStarted());
        if (starts) {
            // It got as far as its database.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath("Documents/venora.sqlite")), 30000);
            QCOMPARE(client.state(), QProcess::Running);
            ::kill(pid_t(client.processId()), SIGTERM);
            QVERIFY(client.waitForFinished(30000));
            return;
        }
        QVERIFY(client.waitForFinished(30000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), StartupProblem::ExitStatus);
        QByteArrayList told;
        for (const QByteArray &line : client.readAllStandardError().split('\n')) {
            if (line.startsWith("venora"))
                told << line;
        }
        QCOMPARE(told,
                 QByteArrayList{"venora: configuration " + path.toUtf8() + ": the file is not an INI file"});
        // Offscreen no window can be seen: no box waits for a click that cannot come.
        QVERIFY(!QFile::exists(home.filePath("Documents/venora.sqlite")));
    }

    // The box names the file and the fault as plain text, and closing it ends the event loop with the
    // failure's status.
    void theBoxTellsAndClosingItEnds() {
        const QString line = "configuration /home/u/<b>odd</b>.conf: the file is not an INI file";
        QMessageBox *box = StartupProblem::messageBox(line);
        QPointer<QMessageBox> watched(box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->windowTitle(), QString("积点通"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), "配置文件无法读取，积点通无法启动。\n\n" + line);
        QCOMPARE(box->buttons().size(), 1);
        box->open();
        QTimer::singleShot(0, box, [box] { box->buttons().constFirst()->click(); });
        QCOMPARE(QCoreApplication::exec(), StartupProblem::ExitStatus);
        QTRY_VERIFY(watched.isNull());
        QVERIFY(!StartupProblem::windowsCanBeSeen());
        QVERIFY(!StartupProblem::tell(line));
    }
};

QTEST_MAIN(TestStartupProblem)
#include "tst_startupproblem.moc"
