#pragma once

#include <QString>

// A number of points as typed into a points field: digits with at most one "." and at most two decimals,
// no leading zero ("0", "0.5", "12.", "12.34"). The keystroke filter decides each edit by its first
// character only, so a pasted text can slip through it; this check of the whole text runs before the text
// is sent anywhere.
namespace PointsAmount {
bool isWellFormed(const QString &text);
} // namespace PointsAmount
