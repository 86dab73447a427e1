#include "core/LegacyNumber.h"

#include <QtTest>

class TestLegacyNumber : public QObject {
    Q_OBJECT
private slots:
    void intValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("digits") << "31" << 31;
        QTest::newRow("trailing letters") << "12abc" << 12;
        QTest::newRow("letters only") << "abc" << 0;
        QTest::newRow("decimal") << "1.0" << 1;
        QTest::newRow("leading space and sign") << "  -7x" << -7;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("overflow clamps") << "99999999999999" << std::numeric_limits<int>::max();
        QTest::newRow("full-width digits are not digits") << "３1" << 0;
    }
    void intValue() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(LegacyNumber::intValue(text), expected);
    }

    void doubleValue() {
        QCOMPARE(LegacyNumber::doubleValue("1.5kg"), 1.5);
        QCOMPARE(LegacyNumber::doubleValue("abc"), 0.0);
        QCOMPARE(LegacyNumber::doubleValue("-2.25"), -2.25);
    }

    void variantValue() {
        QCOMPARE(LegacyNumber::intValue(QVariant(32.9)), 32);
        QCOMPARE(LegacyNumber::intValue(QVariant(QString("33abc"))), 33);
        QCOMPARE(LegacyNumber::intValue(QVariant()), 0);
        QCOMPARE(LegacyNumber::intValue(QVariant(1e20)), std::numeric_limits<int>::max());
        QCOMPARE(LegacyNumber::intValue(QVariant(std::nan(""))), 0);
    }
};

QTEST_GUILESS_MAIN(TestLegacyNumber)
#include "tst_legacynumber.moc"
