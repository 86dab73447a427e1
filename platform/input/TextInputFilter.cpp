/*
 * Decides whether one text edit may happen. shouldChangeCharacters() checks the range, lets
 * deletions through when the rule says so, and applies the position limit. It then runs either the
 * decimal-point checks or the per-character predicate. The factories only fill in a TextInputRule.
 */
#include "platform/input/TextInputFilter.h"

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

TextInputVerdict refuse(const QString &alert = {}) {
    return {false, alert};
}

TextInputVerdict decideDecimalPoints(const QString &textBefore, const QString &replacement,
                                     const TextInputRule &rule) {
    if (replacement.isEmpty())
        return {};
    // Only the replacement's first character is judged, and the counts below look at the end of
    // textBefore, not at rangeStart.
    const QChar c = replacement.front();
    const QChar point = QLatin1Char('.');
    if (!isAsciiDigit(c) && c != point)
        return refuse(rule.alert);
    if (c == point && textBefore.isEmpty())
        return refuse(TextInputFilter::pointFirstAlert());
    // A field holding just "0" takes a point but no further digit: "0" then "5" is refused, and
    // "0." is not.
    if (textBefore == QLatin1String("0") && isAsciiDigit(c))
        return refuse(rule.alert);
    const qsizetype pointAt = textBefore.indexOf(point);
    if (c == point)
        return pointAt >= 0 ? refuse(TextInputFilter::secondPointAlert()) : TextInputVerdict{};
    if (pointAt < 0)
        return {};
    const qsizetype decimals = textBefore.size() - pointAt - 1;
    // Two decimals at most; a text that already holds more (set from elsewhere) takes no further digit.
    if (decimals >= 2)
        return refuse();
    // With one decimal, a zero is refused: "3.5" takes "1" but not "0".
    if (decimals == 1 && replacement == QLatin1String("0"))
        return refuse();
    return {};
}

} // namespace

TextInputRule TextInputRule::anyText() {
    return {};
}

TextInputRule TextInputRule::limitedTo(int positionLimit) {
    TextInputRule rule;
    rule.positionLimit = positionLimit;
    return rule;
}

TextInputRule TextInputRule::allowing(const QString &characters, int positionLimit) {
    TextInputRule rule;
    // The characters are captured by value, so the rule does not depend on the argument's
    // lifetime.
    rule.allowed = [characters](QChar c) { return characters.contains(c); };
    rule.positionLimit = positionLimit;
    return rule;
}

TextInputRule TextInputRule::digits(int positionLimit) {
    TextInputRule rule;
    rule.allowed = isAsciiDigit;
    rule.positionLimit = positionLimit;
    return rule;
}

TextInputRule TextInputRule::decimalPoints(int positionLimit, const QString &alert) {
    TextInputRule rule;
    rule.kind = Kind::DecimalPoints;
    rule.positionLimit = positionLimit;
    rule.alert = alert;
    return rule;
}

TextInputVerdict TextInputFilter::shouldChangeCharacters(const QString &textBefore, int rangeStart,
                                                         int rangeLength, const QString &replacement,
                                                         const TextInputRule &rule) {
    // An edit range outside the text is refused without an alert.
    if (rangeStart < 0 || rangeLength < 0 || rangeStart + rangeLength > textBefore.size())
        return refuse();
    if (rule.deletionsAlwaysAccepted && replacement.isEmpty())
        return {};
    // Example with limit 9: an edit starting at 8 passes, and one starting at 9 is refused.
    if (rule.positionLimit >= 0 && rangeStart >= rule.positionLimit)
        return refuse();
    if (rule.kind == TextInputRule::Kind::DecimalPoints)
        return decideDecimalPoints(textBefore, replacement, rule);
    // A rule without a predicate accepts every replacement.
    if (rule.allowed) {
        for (QChar c : replacement) {
            if (!rule.allowed(c))
                return refuse();
        }
    }
    return {};
}

QString TextInputFilter::pointFirstAlert() {
    return QStringLiteral("第一位不能为小数点！");
}

QString TextInputFilter::secondPointAlert() {
    return QStringLiteral("您已经输入过小数点了");
}
