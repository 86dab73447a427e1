/*
 * Drives FilteredLineEdit with real key clicks, pastes, input-method commits and undo, and checks
 * the text it ends with and the signals it sends. Each test builds a fresh edit and sets a
 * TextInputRule before any input. Text put in with setText is shown as given, and only the user's
 * later edits are judged against the rule. changeAccepted carries the text before the edit, the
 * start, the number of characters removed and the inserted string. changeRefused carries an alert
 * string and is sent on a later turn of the event loop, not during the key press.
 */
#include "platform/input/FilteredLineEdit.h"
#include "platform/input/Pasteboard.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QtTest>

class TestFilteredLineEdit : public QObject {
    Q_OBJECT
private slots:
    void typingStopsAtThePositionLimit();
    void refusedKeyChangesNothing();
    void acceptedEditIsReported();
    void refusalCarriesTheAlert();
    void deletionBeyondTheLimitIsRefused();
    void backspaceAmongEqualCharactersFindsItsPosition();
    void paste_data();
    void paste();
    void inputMethodCommit();
    void textForcedThroughTheBaseClassStaysFiltered();
    void undoReturnsToAcceptedText();
};

void TestFilteredLineEdit::typingStopsAtThePositionLimit() {
    FilteredLineEdit edit;
    // Digits and '.' with a limit of 11: of the 15 characters typed only the first 11 get in.
    edit.setRule(TextInputRule::allowing(QStringLiteral("0123456789."), 11));
    QTest::keyClicks(&edit, QStringLiteral("138001380001234"));
    QCOMPARE(edit.text(), QStringLiteral("13800138000"));
}

void TestFilteredLineEdit::refusedKeyChangesNothing() {
    FilteredLineEdit edit;
    edit.setRule(TextInputRule::digits());
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    QTest::keyClicks(&edit, QStringLiteral("1a2"));
    QCOMPARE(edit.text(), QStringLiteral("12"));
    // Only '1' and '2' change the text; the refused 'a' sends no textChanged and leaves the cursor
    // after the 2.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(edit.cursorPosition(), 2);
}

void TestFilteredLineEdit::acceptedEditIsReported() {
    FilteredLineEdit edit;
    edit.setRule(TextInputRule::digits());
    edit.setText(QStringLiteral("19"));
    edit.setCursorPosition(1);
    QSignalSpy accepted(&edit, &FilteredLineEdit::changeAccepted);
    QTest::keyClick(&edit, Qt::Key_5);
    QCOMPARE(edit.text(), QStringLiteral("159"));
    QCOMPARE(accepted.count(), 1);
    // The edit is reported as a replacement: before "19", start 1, nothing removed, "5" inserted.
    QCOMPARE(accepted.at(0), (QVariantList{QStringLiteral("19"), 1, 0, QStringLiteral("5")}));
}

void TestFilteredLineEdit::refusalCarriesTheAlert() {
    FilteredLineEdit edit;
    edit.setRule(TextInputRule::decimalPoints(9, QStringLiteral("兑换积分须大于零!")));
    QSignalSpy refused(&edit, &FilteredLineEdit::changeRefused);
    QTest::keyClick(&edit, Qt::Key_Period);
    QTest::keyClicks(&edit, QStringLiteral("0"));
    QTest::keyClick(&edit, Qt::Key_5);
    // '.' as the first character is refused, "0" is accepted, and "5" after a lone "0" is refused,
    // so only "0" remains.
    QCOMPARE(edit.text(), QStringLiteral("0"));
    QCOMPARE(refused.count(), 0); // told on the next turn of the event loop
    QTRY_COMPARE(refused.count(), 2);
    // Refusals are reported in order, the filter's own alert first and then the alert given to the
    // rule.
    QCOMPARE(refused.at(0).at(0).toString(), TextInputFilter::pointFirstAlert());
    QCOMPARE(refused.at(1).at(0).toString(), QStringLiteral("兑换积分须大于零!"));
}

void TestFilteredLineEdit::deletionBeyondTheLimitIsRefused() {
    FilteredLineEdit edit;
    edit.setRule(TextInputRule::limitedTo(20));
    // 21 characters, one more than the limit of 20.
    const QString stored(21, QLatin1Char('p'));
    edit.setText(stored); // from the store: not filtered
    QCOMPARE(edit.text(), stored);
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Backspace at the end would remove position 20, which is not below the limit, so the text
    // stays whole and the cursor stays at 21.
    QCOMPARE(edit.text(), stored);
    QCOMPARE(edit.cursorPosition(), 21);
    // The change now starts at 0, which is below the limit, so the whole text goes.
    QTest::keyClick(&edit, Qt::Key_Backspace, Qt::ControlModifier); // a word back: starts at 0
    QCOMPARE(edit.text(), QString());
}

void TestFilteredLineEdit::backspaceAmongEqualCharactersFindsItsPosition() {
    FilteredLineEdit edit;
    edit.setRule(TextInputRule::limitedTo(2));
    edit.setText(QStringLiteral("aaa"));
    edit.setCursorPosition(1);
    QSignalSpy accepted(&edit, &FilteredLineEdit::changeAccepted);
    // All three characters are the same, so only the cursor shows which one goes; the reported
    // start must be 0.
    QTest::keyClick(&edit, Qt::Key_Backspace); // removes position 0, below the limit
    QCOMPARE(edit.text(), QStringLiteral("aa"));
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(1).toInt(), 0);
    edit.setCursorPosition(2);
    // With the cursor at 2 the removed character is at position 1, still below the limit of 2, so
    // it is accepted.
    QTest::keyClick(&edit, Qt::Key_Backspace); // removes position 1, below the limit
    QCOMPARE(edit.text(), QStringLiteral("a"));
}

void TestFilteredLineEdit::paste_data() {
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("after");
    // 18 characters pasted where the limit is 11 are all kept, because the change starts at 0.
    QTest::newRow("long paste at 0") << false << "" << 0 << "123456789012345678"
                                     << "123456789012345678";
    QTest::newRow("long paste by key") << true << "" << 0 << "123456789012345678"
                                       << "123456789012345678";
    // One letter refuses the whole paste; the digit in front of it does not get in either.
    QTest::newRow("letters refused") << false << "13" << 2 << "8a"
                                     << "13";
    QTest::newRow("beyond the limit refused") << true << "13800138000" << 11 << "1"
                                              << "13800138000";
    // "88" goes in at position 2 of "1300", giving "138800".
    QTest::newRow("into the middle") << false << "1300" << 2 << "88"
                                     << "138800";
}

void TestFilteredLineEdit::paste() {
    QFETCH(bool, byKey);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, clip);
    QFETCH(QString, after);

    FilteredLineEdit edit;
    edit.setRule(TextInputRule::allowing(QStringLiteral("0123456789."), 11));
    edit.setText(before);
    edit.setCursorPosition(cursor);
    Pasteboard::setString(clip);
    // Makes sure the clipboard really holds the text, so a failed paste cannot be mistaken for a
    // refusal.
    QCOMPARE(Pasteboard::string(), clip);
    // Runs the same paste through the key sequence and through the paste slot.
    if (byKey)
        QTest::keySequence(&edit, QKeySequence::Paste);
    else
        edit.paste();
    QCOMPARE(edit.text(), after);
}

void TestFilteredLineEdit::inputMethodCommit() {
    FilteredLineEdit edit;
    edit.setRule(TextInputRule::digits(6));
    QInputMethodEvent letter;
    letter.setCommitString(QStringLiteral("中"));
    // A committed character that is not a digit is refused like a typed one.
    QApplication::sendEvent(&edit, &letter);
    QCOMPARE(edit.text(), QString());
    QInputMethodEvent digit;
    digit.setCommitString(QStringLiteral("7"));
    QApplication::sendEvent(&edit, &digit);
    QCOMPARE(edit.text(), QStringLiteral("7"));
}

void TestFilteredLineEdit::textForcedThroughTheBaseClassStaysFiltered() {
    FilteredLineEdit edit;
    edit.setRule(TextInputRule::digits());
    // QLineEdit::setText is not virtual, so the cast calls the base version, and the letters
    // appear as given.
    static_cast<QLineEdit &>(edit).setText(QStringLiteral("ab"));
    QCOMPARE(edit.text(), QStringLiteral("ab"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, QStringLiteral("x"));
    // Text already against the rule does not block the field; each new change is judged by itself,
    // so "x" is refused and "1" of "x1y" is accepted.
    QCOMPARE(edit.text(), QStringLiteral("ab"));
    QTest::keyClicks(&edit, QStringLiteral("x1y"));
    QCOMPARE(edit.text(), QStringLiteral("ab1"));
}

void TestFilteredLineEdit::undoReturnsToAcceptedText() {
    FilteredLineEdit edit;
    edit.setRule(TextInputRule::limitedTo(3));
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    edit.setCursorPosition(0);
    // Delete at position 0 removes 'a'; the change starts below the limit of 3 and is accepted.
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(edit.text(), QStringLiteral("bc"));
    QTest::keySequence(&edit, QKeySequence::Undo);
    // Undo goes back to "abc", text the filter accepted before.
    QCOMPARE(edit.text(), QStringLiteral("abc"));
}

QTEST_MAIN(TestFilteredLineEdit)
#include "tst_filteredlineedit.moc"
