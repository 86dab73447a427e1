/*
 * Tests the whole text against one anchored pattern, compiled once for every call.
 */
#include "PointsAmount.h"

#include <QRegularExpression>

bool PointsAmount::isWellFormed(const QString &text) {
    static const QRegularExpression amount(QStringLiteral(R"(\A(0|[1-9][0-9]*)(\.[0-9]{0,2})?\z)"));
    return amount.match(text).hasMatch();
}
