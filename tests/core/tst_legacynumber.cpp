/*
 * Checks LegacyNumber's lenient conversions to int and double: the leading number in a string
 * counts and the rest is ignored, unreadable input becomes 0, and values outside the int range
 * clamp to its limits. The QVariant overload does the same for doubles, strings, 64-bit integers,
 * booleans and NaN.
 */
#include "core/LegacyNumber.h"

#include <QtTest>

class TestLegacyNumber : public QObject {
    Q_OBJECT
private slots:
    void intValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("digits") << "31" << 31;
        // Digits are read up to the first letter.
        QTest::newRow("trailing letters") << "12abc" << 12;
        QTest::newRow("letters only") << "abc" << 0;
        // The integer reading stops at the decimal point, so "1.0" gives 1.
        QTest::newRow("decimal") << "1.0" << 1;
        // Leading spaces are skipped and the sign is kept: "  -7x" gives -7.
        QTest::newRow("leading space and sign") << "  -7x" << -7;
        QTest::newRow("empty") << "" << 0;
        // A number too big for int becomes INT_MAX instead of wrapping.
        QTest::newRow("overflow clamps") << "99999999999999" << std::numeric_limits<int>::max();
        // The first character is a full-width three, not an ASCII digit, so reading stops at once
        // and the ASCII 1 after it is never reached.
        QTest::newRow("full-width digits are not digits") << "３1" << 0;
    }
    void intValue() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(LegacyNumber::intValue(text), expected);
    }

    void doubleValue() {
        // As with ints, the number is read up to the first letter.
        QCOMPARE(LegacyNumber::doubleValue("1.5kg"), 1.5);
        QCOMPARE(LegacyNumber::doubleValue("abc"), 0.0);
        QCOMPARE(LegacyNumber::doubleValue("-2.25"), -2.25);
    }

    void variantValue_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        const int max = std::numeric_limits<int>::max();
        const int min = std::numeric_limits<int>::min();
        // Doubles are cut toward zero: 32.9 gives 32.
        QTest::newRow("double") << QVariant(32.9) << 32;
        QTest::newRow("text") << QVariant(QString("33abc")) << 33;
        QTest::newRow("none") << QVariant() << 0;
        // 1e20 is past INT_MAX and clamps to it; -1e308 below clamps to INT_MIN.
        QTest::newRow("huge double") << QVariant(1e20) << max;
        QTest::newRow("huge negative double") << QVariant(-1e308) << min;
        // NaN has no integer value and gives 0.
        QTest::newRow("NaN") << QVariant(std::nan("")) << 0;
        // JSON integers arrive as 64-bit numbers.
        QTest::newRow("64-bit") << QVariant(qint64(3000000000)) << max;
        QTest::newRow("64-bit negative") << QVariant(qint64(-3000000000)) << min;
        // 2^63 as an unsigned value is past every signed limit and clamps to INT_MAX.
        QTest::newRow("unsigned 64-bit") << QVariant(quint64(1) << 63) << max;
        // A boolean counts as 1 or 0.
        QTest::newRow("bool") << QVariant(true) << 1;
    }
    void variantValue() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        // The QVariant overload, tried with every row above.
        QCOMPARE(LegacyNumber::intValue(value), expected);
    }
};

QTEST_GUILESS_MAIN(TestLegacyNumber)
#include "tst_legacynumber.moc"
