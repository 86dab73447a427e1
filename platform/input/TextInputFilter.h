#pragma once

#include <QString>

#include <functional>

// How a text field decides an edit. Positions are in UTF-16 code units, as QLineEdit counts them.
struct TextInputRule {
    enum class Kind {
        Characters,   // every character of the replacement must be allowed
        DecimalPoints // a number of points: digits and one ".", two decimals at most, no leading zero
    };

    Kind kind = Kind::Characters;
    // Characters: the allowed characters; empty allows every character.
    std::function<bool(QChar)> allowed;
    // A change whose range starts at or beyond this position is refused, deletions included; -1: no limit.
    int positionLimit = -1;
    // A deletion (an empty replacement) is accepted wherever it starts.
    bool deletionsAlwaysAccepted = false;
    // DecimalPoints: the alert for a wrong first character or a leading zero.
    QString alert;

    static TextInputRule anyText();
    static TextInputRule limitedTo(int positionLimit);
    static TextInputRule allowing(const QString &characters, int positionLimit = -1);
    static TextInputRule digits(int positionLimit = -1); // "0" to "9"
    // positionLimit is one past the highest allowed start: 9 lets a field grow to 9 characters.
    static TextInputRule decimalPoints(int positionLimit, const QString &alert);
};

// The verdict on one edit; a refused edit may carry an alert text to show.
struct TextInputVerdict {
    bool accepted = true;
    QString alert;
    explicit operator bool() const { return accepted; }
};

class TextInputFilter {
public:
    // The edit replaces rangeLength characters of textBefore at rangeStart with replacement.
    static TextInputVerdict shouldChangeCharacters(const QString &textBefore, int rangeStart, int rangeLength,
                                                   const QString &replacement, const TextInputRule &rule);

    // The texts of the decimal-points rule.
    static QString pointFirstAlert();  // "第一位不能为小数点！"
    static QString secondPointAlert(); // "您已经输入过小数点了"
};
