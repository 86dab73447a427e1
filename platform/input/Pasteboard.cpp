/*
 * Reads and writes the system clipboard's plain text through QGuiApplication.
 */
#include "platform/input/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

void Pasteboard::setString(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

QString Pasteboard::string() {
    return QGuiApplication::clipboard()->text();
}
