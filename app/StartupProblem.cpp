/*
 * tell writes the line to standard error and flushes it first, so the line is out even if no
 * window can be shown; a box is built by messageBox and opened only off the offscreen and minimal
 * platforms, and a null return tells the caller no event loop is needed.
 */
#include "StartupProblem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

QMessageBox *StartupProblem::tell(const QString &line) {
    std::fprintf(stderr, "venora: %s\n", qPrintable(line));
    std::fflush(stderr);
    if (!windowsCanBeSeen())
        return nullptr;
    QMessageBox *box = messageBox(line);
    // open() returns at once, so the box appears only after the caller runs the event loop.
    box->open();
    return box;
}

QMessageBox *StartupProblem::messageBox(const QString &line) {
    auto *box =
        new QMessageBox(QMessageBox::Critical, QStringLiteral("积点通"),
                        QStringLiteral("配置文件无法读取，积点通无法启动。\n\n") + line, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("startupProblem"));
    // The line names the file and what is wrong in it: plain text, whatever the file holds.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Any way of closing the box emits finished, which ends the running event loop with
    // ExitStatus.
    QObject::connect(box, &QMessageBox::finished, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(ExitStatus); });
    return box;
}

bool StartupProblem::windowsCanBeSeen() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
