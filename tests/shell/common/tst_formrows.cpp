/*
 * Tests FormRows::submitOnEnter on a form built from three FormRows fields and a primary button.
 * Each data row makes one change to the shown form, then types "12" and Enter or keypad Enter into
 * one field, and counts button clicks. A field counts as last only while it is visible, editable
 * and enabled when the key comes, and a disabled or hidden button takes no press.
 */
#include "platform/input/FilteredLineEdit.h"
#include "ui/shell/common/FormRows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// Enter in a form's last field presses its main button, as a click does; the last field is the one that is
// last among those the user can type into when the key comes.
class TestFormRows : public QObject {
    Q_OBJECT
private slots:
    void enterInTheLastFieldPressesTheButton_data() {
        QTest::addColumn<int>("field"); // where Enter is pressed, 0 to 2
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("change"); // made to the form before the key
        QTest::addColumn<int>("presses");
        QTest::newRow("Enter in the last field") << 2 << int(Qt::Key_Return) << "" << 1;
        QTest::newRow("keypad Enter in the last field") << 2 << int(Qt::Key_Enter) << "" << 1;
        QTest::newRow("Enter in the first field") << 0 << int(Qt::Key_Return) << "" << 0;
        QTest::newRow("Enter in the field before the last") << 1 << int(Qt::Key_Return) << "" << 0;
        // Hiding field 2 makes field 1 the last one, so Enter there presses the button.
        QTest::newRow("the last field hidden: the one before it is last")
            << 1 << int(Qt::Key_Return) << "last hidden" << 1;
        QTest::newRow("the last field read-only: the one before it is last")
            << 1 << int(Qt::Key_Return) << "last read-only" << 1;
        QTest::newRow("the last field off: the one before it is last")
            << 1 << int(Qt::Key_Return) << "last off" << 1;
        // The field is still the last one, but a disabled button is not clicked.
        QTest::newRow("the button off takes nothing") << 2 << int(Qt::Key_Return) << "button off" << 0;
        QTest::newRow("a hidden button takes nothing") << 2 << int(Qt::Key_Return) << "button hidden" << 0;
    }
    void enterInTheLastFieldPressesTheButton() {
        QFETCH(int, field);
        QFETCH(int, key);
        QFETCH(QString, change);
        QFETCH(int, presses);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        QList<FilteredLineEdit *> fields;
        for (int index = 0; index < 3; ++index) {
            fields << FormRows::field(QStringLiteral("field%1").arg(index), index);
            layout->addWidget(
                FormRows::row(FormRows::caption(QStringLiteral("第%1项").arg(index)), fields.last()));
        }
        QPushButton *button = FormRows::primaryButton("提交", "submit");
        layout->addWidget(button);
        // Installed after the fields and button are in place; which field counts as last is
        // decided when the key comes, so the changes made below after show still count.
        FormRows::submitOnEnter(&form, button);
        int pressed = 0;
        // Counts clicked signals, so a press through Enter is counted the same way as a mouse
        // click.
        connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
        form.show();
        // The form has to be exposed before key events can be sent to its fields.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (change == "last hidden")
            fields.at(2)->hide();
        if (change == "last read-only")
            fields.at(2)->setReadOnly(true);
        if (change == "last off")
            fields.at(2)->setEnabled(false);
        if (change == "button off")
            button->setEnabled(false);
        if (change == "button hidden")
            button->hide();

        // Typing comes first, so the check below shows that Enter neither clears the field nor
        // adds to its text.
        QTest::keyClicks(fields.at(field), "12");
        QTest::keyClick(fields.at(field), Qt::Key(key));
        QCOMPARE(pressed, presses);
        QCOMPARE(fields.at(field)->text(), QString("12"));
    }
};

QTEST_MAIN(TestFormRows)
#include "tst_formrows.moc"
