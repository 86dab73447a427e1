#include "core/Clock.h"
#include "platform/input/KeyboardWedge.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Keys pressed at a steady pace: the first `pauseMs` after the key before, each next one `gapMs` after the
// one before. '\n' stands for Enter.
struct Keys {
    int pauseMs;
    int gapMs;
    QString text;
};

constexpr int ScannerGap = 8; // a scanner types a key every few milliseconds
constexpr int HandGap = 150;  // a person, at best every hundred or so
constexpr int Pause = 300;

Keys scanner(const QString &text, int pauseMs = Pause) {
    return {pauseMs, ScannerGap, text};
}

Keys hand(const QString &text) {
    return {Pause, HandGap, text};
}

} // namespace

Q_DECLARE_METATYPE(QList<Keys>)

// The keyboard-wedge reader by the timing of its keys: what makes one scanned code, and what must never be
// put in front of one.
class TestKeyboardWedge : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void burstsAndPauses_data();
    void burstsAndPauses();
    void aFieldBeingEditedTakesTheKeys();

private:
    void press(const QList<Keys> &keys);

    QDateTime m_now;
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_field = nullptr;
    QPushButton *m_button = nullptr;
    KeyboardWedge *m_wedge = nullptr;
};

void TestKeyboardWedge::init() {
    m_now = QDateTime(QDate(2026, 12, 13), QTime(9, 30));
    Clock::setNowFunction([this] { return m_now; });
    m_window = std::make_unique<QWidget>();
    m_window->resize(375, 667);
    auto *column = new QVBoxLayout(m_window.get());
    m_field = new QLineEdit;
    m_button = new QPushButton(QStringLiteral("手动输入"));
    column->addWidget(m_field);
    column->addWidget(m_button);
    m_wedge = new KeyboardWedge(m_window.get());
    m_wedge->setEnabled(true);
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_button->setFocus();
}

void TestKeyboardWedge::cleanup() {
    m_window.reset();
    Clock::setNowFunction({});
}

// Each key goes where the keyboard's keys go: the focused widget.
void TestKeyboardWedge::press(const QList<Keys> &keys) {
    for (const Keys &run : keys) {
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            m_now = m_now.addMSecs(i == 0 ? run.pauseMs : run.gapMs);
            QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
            if (run.text.at(i) == QLatin1Char('\n'))
                QTest::keyClick(receiver, Qt::Key_Return);
            else
                QTest::keyClick(receiver, run.text.at(i).toLatin1());
        }
    }
}

void TestKeyboardWedge::burstsAndPauses_data() {
    QTest::addColumn<QList<Keys>>("keys");
    QTest::addColumn<QStringList>("codes");
    const QString code = QStringLiteral("69012345678901234567");
    const QString other = QStringLiteral("69098765432109876543");

    QTest::newRow("a scanner's code") << QList<Keys>{scanner(code + "\n")} << QStringList{code};
    QTest::newRow("typed by hand") << QList<Keys>{hand(code + "\n")} << QStringList{};
    QTest::newRow("keys typed by hand, a pause, a scan")
        << QList<Keys>{hand("12"), scanner(code + "\n")} << QStringList{code};
    // A quick pair of hand keys is a burst of its own, which the pause ends.
    QTest::newRow("two quick keys, a pause, a scan")
        << QList<Keys>{{Pause, 30, "12"}, scanner(code + "\n")} << QStringList{code};
    // Two halves that would make a code of twenty digits never on a pack.
    QTest::newRow("a scan interrupted by a pause")
        << QList<Keys>{scanner("6901234567"), scanner("8901234567\n")} << QStringList{"8901234567"};
    QTest::newRow("a pause before the Enter, then a scan")
        << QList<Keys>{scanner(code), scanner("\n"), scanner(other + "\n")} << QStringList{other};
    QTest::newRow("two scans back to back")
        << QList<Keys>{scanner(code + "\n"), scanner(other + "\n", ScannerGap)} << QStringList{code, other};
    QTest::newRow("keys at the longest gap of a burst")
        << QList<Keys>{{Pause, KeyboardWedge::MaxKeyGapMs, code + "\n"}} << QStringList{code};
    QTest::newRow("keys a millisecond slower")
        << QList<Keys>{{Pause, KeyboardWedge::MaxKeyGapMs + 1, code + "\n"}} << QStringList{};
    QTest::newRow("a burst of the shortest code") << QList<Keys>{scanner("690\n")} << QStringList{"690"};
    QTest::newRow("a burst too short for a code") << QList<Keys>{scanner("69\n")} << QStringList{};
}

void TestKeyboardWedge::burstsAndPauses() {
    QFETCH(QList<Keys>, keys);
    QFETCH(QStringList, codes);
    QSignalSpy scanned(m_wedge, &KeyboardWedge::codeScanned);
    press(keys);
    QStringList got;
    for (const QList<QVariant> &signal : scanned)
        got.append(signal.at(0).toString());
    QCOMPARE(got, codes);
}

// While a field is edited its keys are typing, however fast they come; the scan after it is read whole and
// alone.
void TestKeyboardWedge::aFieldBeingEditedTakesTheKeys() {
    const QString code = QStringLiteral("69012345678901234567");
    QSignalSpy scanned(m_wedge, &KeyboardWedge::codeScanned);
    m_field->setFocus();
    press({scanner(code)});
    QCOMPARE(m_field->text(), code);
    QVERIFY(scanned.isEmpty());

    m_button->setFocus();
    press({scanner("123", ScannerGap)});
    m_field->setFocus();
    press({scanner("45\n", ScannerGap)});
    QCOMPARE(m_field->text(), code + "45");
    QVERIFY(scanned.isEmpty());

    m_button->setFocus();
    press({scanner(code + "\n")});
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.first().at(0).toString(), code);
    QCOMPARE(m_field->text(), code + "45");
}

QTEST_MAIN(TestKeyboardWedge)
#include "tst_keyboardwedge.moc"
