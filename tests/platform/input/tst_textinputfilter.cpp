/*
 * Table-driven check of TextInputFilter::shouldChangeCharacters, the decision behind filtered text
 * fields, made without any widget. It takes the text before a change, the change's start, the
 * number of characters removed, the replacement and a TextInputRule, and returns a verdict with
 * accepted and alert. Each row names a field kind, and ruleNamed turns that name into a rule. The
 * rows cover the position limit, which is checked against where the change starts and not the
 * length of the result. They also cover allowed characters, the decimal-point rules and their
 * alerts, deletions, and ranges that do not fit the text. QTEST_APPLESS_MAIN runs it without a
 * QApplication.
 */
#include "platform/input/TextInputFilter.h"

#include <QtTest>

namespace {

TextInputRule ruleNamed(const QString &name) {
    if (name == QLatin1String("phone"))
        return TextInputRule::allowing(QStringLiteral("0123456789."), 11);
    if (name == QLatin1String("password"))
        return TextInputRule::limitedTo(20);
    if (name == QLatin1String("code"))
        return TextInputRule::digits(6);
    if (name == QLatin1String("barcode")) {
        TextInputRule rule = TextInputRule::digits(20);
        // The one rule in the table whose deletions are accepted even at or past the limit.
        rule.deletionsAlwaysAccepted = true;
        return rule;
    }
    if (name == QLatin1String("exchange"))
        return TextInputRule::decimalPoints(9, QStringLiteral("兑换积分须大于零!"));
    if (name == QLatin1String("chain"))
        return TextInputRule::decimalPoints(10, QStringLiteral("提交积分须大于零!"));
    // Any other name, such as "any", gets a rule that takes any text.
    return TextInputRule::anyText();
}

// The exchange rule's alert; the chain rule has its own.
const QString zeroAlert = QStringLiteral("兑换积分须大于零!");

} // namespace

class TestTextInputFilter : public QObject {
    Q_OBJECT
private slots:
    void decide_data();
    void decide();
};

void TestTextInputFilter::decide_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("alert");

    const QString eleven = QStringLiteral("13800138000");
    const QString twenty = QString(20, QLatin1Char('p'));
    const QString longPaste = QStringLiteral("123456789012345678901234567890");

    // Phone field: digits and ".", changes starting before position 11.
    QTest::newRow("phone 11th digit") << "phone" << eleven.left(10) << 10 << 0 << "0" << true << "";
    // The limit is 11 and this change starts at 11, so it is refused.
    QTest::newRow("phone 12th digit") << "phone" << eleven << 11 << 0 << "1" << false << "";
    QTest::newRow("phone letter") << "phone"
                                  << "138" << 3 << 0 << "a" << false << "";
    QTest::newRow("phone point") << "phone"
                                 << "138" << 3 << 0 << "." << true << "";
    QTest::newRow("phone paste with letters") << "phone"
                                              << "" << 0 << 0 << "138abc" << false << "";
    QTest::newRow("phone long paste at 0") << "phone"
                                           << "" << 0 << 0 << longPaste << true << "";
    QTest::newRow("phone delete last of 11") << "phone" << eleven << 10 << 1 << "" << true << "";
    // Removing one character at position 11 is refused too; deletions are held to the limit like
    // any other change.
    QTest::newRow("phone delete beyond limit") << "phone" << eleven + "9" << 11 << 1 << "" << false << "";
    QTest::newRow("phone full-width digit") << "phone"
                                            << "" << 0 << 0 << QStringLiteral("１") << false << "";

    // Password: only the start of the change is limited, not the length of the result.
    QTest::newRow("password 20th char") << "password" << twenty.left(19) << 19 << 0 << "x" << true << "";
    QTest::newRow("password 21st char") << "password" << twenty << 20 << 0 << "x" << false << "";
    QTest::newRow("password delete beyond limit")
        << "password" << twenty + "q" << 20 << 1 << "" << false << "";
    // Emptying all 21 characters starts at 0 and is accepted, although the text is longer than the
    // limit.
    QTest::newRow("password empty a long text") << "password" << twenty + "q" << 0 << 21 << "" << true << "";
    QTest::newRow("password long paste at 0") << "password"
                                              << "" << 0 << 0 << longPaste << true << "";
    QTest::newRow("password paste in middle") << "password" << twenty << 5 << 0 << "abc" << true << "";

    // Code field: digits only, six at most.
    QTest::newRow("code 6th digit") << "code"
                                    << "12345" << 5 << 0 << "6" << true << "";
    QTest::newRow("code 7th digit") << "code"
                                    << "123456" << 6 << 0 << "7" << false << "";
    QTest::newRow("code letter") << "code"
                                 << "1" << 1 << 0 << "x" << false << "";
    QTest::newRow("code deletion") << "code"
                                   << "123456" << 5 << 1 << "" << true << "";

    // Pack code field: typing stops at position 20, deleting is accepted anywhere.
    const QString code = QStringLiteral("12345678901234567890");
    QTest::newRow("barcode 21st digit") << "barcode" << code << 20 << 0 << "1" << false << "";
    // Refused for the other rules, but accepted here because deletionsAlwaysAccepted is set.
    QTest::newRow("barcode delete at 20") << "barcode" << code + "12" << 20 << 1 << "" << true << "";
    QTest::newRow("barcode cut a tail") << "barcode" << code + "12" << 18 << 4 << "" << true << "";
    // Removing one character and inserting another at 20 is not a pure deletion, so the limit
    // applies.
    QTest::newRow("barcode replace at 20") << "barcode" << code + "1" << 20 << 1 << "2" << false << "";

    // Decimal points.
    QTest::newRow("point first") << "exchange"
                                 << "" << 0 << 0 << "." << false << TextInputFilter::pointFirstAlert();
    QTest::newRow("leading zero") << "exchange"
                                  << "0" << 1 << 0 << "5" << false << zeroAlert;
    QTest::newRow("zero then point") << "exchange"
                                     << "0" << 1 << 0 << "." << true << "";
    QTest::newRow("second decimal") << "exchange"
                                    << "1.2" << 3 << 0 << "3" << true << "";
    QTest::newRow("third decimal") << "exchange"
                                   << "1.23" << 4 << 0 << "4" << false << "";
    QTest::newRow("digit before point with two decimals") << "exchange"
                                                          << "1.23" << 0 << 0 << "4" << false << "";
    QTest::newRow("second decimal zero") << "exchange"
                                         << "1.5" << 3 << 0 << "0" << false << "";
    QTest::newRow("first decimal zero") << "exchange"
                                        << "1." << 2 << 0 << "0" << true << "";
    QTest::newRow("second point") << "exchange"
                                  << "1.5" << 3 << 0 << "." << false << TextInputFilter::secondPointAlert();
    QTest::newRow("point after its deletion") << "exchange"
                                              << "15" << 2 << 0 << "." << true << "";
    QTest::newRow("letter") << "exchange"
                            << "1" << 1 << 0 << "a" << false << zeroAlert;
    QTest::newRow("paste digit then letters") << "exchange"
                                              << "" << 0 << 0 << "1abc" << true << "";
    QTest::newRow("more than two decimals held") << "exchange"
                                                 << "1.234" << 5 << 0 << "5" << false << "";
    QTest::newRow("exchange 9th char") << "exchange"
                                       << "12345678" << 8 << 0 << "9" << true << "";
    QTest::newRow("exchange 10th char") << "exchange"
                                        << "123456789" << 9 << 0 << "1" << false << "";
    QTest::newRow("exchange deletion beyond limit") << "exchange"
                                                    << "1234567891" << 9 << 1 << "" << false << "";
    QTest::newRow("exchange deletion") << "exchange"
                                       << "123456789" << 8 << 1 << "" << true << "";
    QTest::newRow("chain 10th char") << "chain"
                                     << "123456789" << 9 << 0 << "1" << true << "";
    QTest::newRow("chain 11th char") << "chain"
                                     << "1234567891" << 10 << 0 << "1" << false << "";
    QTest::newRow("chain letter alert") << "chain"
                                        << "" << 0 << 0 << "x" << false << "提交积分须大于零!";

    // Any text, and ranges that do not fit the text.
    QTest::newRow("any") << "any"
                         << "abc" << 1 << 1 << "xyz" << true << "";
    QTest::newRow("range past end") << "any"
                                    << "abc" << 2 << 5 << "" << false << "";
    QTest::newRow("negative start") << "any"
                                    << "abc" << -1 << 0 << "x" << false << "";
}

void TestTextInputFilter::decide() {
    QFETCH(QString, rule);
    QFETCH(QString, before);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, replacement);
    QFETCH(bool, accepted);
    QFETCH(QString, alert);

    const TextInputVerdict verdict =
        TextInputFilter::shouldChangeCharacters(before, start, length, replacement, ruleNamed(rule));
    // Rows with no alert expect the verdict's alert to be empty as well.
    QCOMPARE(verdict.accepted, accepted);
    QCOMPARE(verdict.alert, alert);
}

QTEST_APPLESS_MAIN(TestTextInputFilter)
#include "tst_textinputfilter.moc"
