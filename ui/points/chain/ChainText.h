#pragma once

#include <QJsonObject>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// How the chain screens put record values into labels.
namespace ChainText {
// The record's value as text; the fallback for a missing, null or empty value.
QString value(const QJsonObject &record, const char *key, const QString &fallback = {});
// The height a text takes wrapped at the width (at most 1000).
int fittedHeight(const QString &text, int width, int pixelSize, bool bold = false);
// A plain-text label at the frame.
QLabel *label(const QString &text, const QRect &frame, int pixelSize, QWidget *parent, bool bold = false);
} // namespace ChainText
