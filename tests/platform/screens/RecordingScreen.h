/*
 * A test screen that logs its life-cycle hooks and its segue preparation, so tests can compare the
 * exact order in which the navigation code calls them.
 */
#pragma once

#include "platform/screens/ViewController.h"

#include <QStringList>

// A screen that writes each life-cycle hook it receives, as "<name>:<hook>", into a shared log.
class RecordingScreen : public ViewController {
    Q_OBJECT
public:
    RecordingScreen(const QString &name, QStringList *log)
        : m_name(name)
        , m_log(log) {
        setObjectName(name);
        setTitle(name);
    }

    void viewDidLoad() override { record("load"); }
    void viewWillAppear(bool) override { record("willAppear"); }
    void viewDidAppear(bool) override { record("didAppear"); }
    void viewWillDisappear(bool) override { record("willDisappear"); }
    void viewDidDisappear(bool) override { record("didDisappear"); }

    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override {
        // Logged as "prepare <identifier> <destination scene> <sender text>".
        record(QStringLiteral("prepare %1 %2 %3")
                   .arg(identifier, destination->sceneIdentifier(), sender.toString()));
    }

private:
    void record(const QString &what) {
        // A null log turns recording off, for screens whose hooks a test does not check.
        if (m_log)
            m_log->append(m_name + QLatin1Char(':') + what);
    }

    QString m_name;
    QStringList *m_log;
};
