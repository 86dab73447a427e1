#pragma once

#include <QString>

#include <optional>

// The JSON object a pushed message carries as its body text: "sender", "title", "content", "stime" and
// "type" (a number or numeric text). Values that are not text are read as text: a number as its decimal
// form, true and false as "true" and "false"; null, a missing key, a list or an object as empty text.
//
// Each text is bounded so that one push costs little to store, parse and show: a content longer than
// MaxContentLength UTF-16 units (a sender, title or time longer than MaxFieldLength) is cut and ends in "…",
// the cut included in the length.
struct PushBody {
    static constexpr int MaxContentLength = 4000;
    static constexpr int MaxFieldLength = 200;

    QString sender;
    QString title;
    QString content;
    QString stime;
    int type = 0; // 1 points, 2 activity, 3 other

    // Empty unless the body is a JSON object.
    static std::optional<PushBody> fromJson(const QString &body);
};
