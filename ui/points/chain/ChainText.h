#pragma once

#include <QJsonObject>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// How the chain screens put record values into labels. Sizes are the phone's points, the window's pixels.
namespace ChainText {
// The record's value as text; the fallback for a missing, null or empty value.
QString value(const QJsonObject &record, const char *key, const QString &fallback = {});
// The height a text takes wrapped at the width (at most 1000). A size between whole pixels (14.5) is kept.
int fittedHeight(const QString &text, int width, qreal pixelSize, bool bold = false);
// A plain-text label at the frame.
QLabel *label(const QString &text, const QRect &frame, qreal pixelSize, QWidget *parent, bool bold = false);
// A store's name beside its caption: bold, wrapped over as many lines as it needs, justified.
QLabel *nameLabel(const QString &text, const QRect &frame, qreal pixelSize, QWidget *parent);
} // namespace ChainText
