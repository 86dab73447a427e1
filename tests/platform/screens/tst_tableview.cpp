#include "RecordingScreen.h"
#include "core/Clock.h"
#include "platform/input/ScrollIndicator.h"
#include "platform/screens/TableView.h"
#include "platform/screens/TableViewCell.h"
#include "platform/screens/TableViewDataSource.h"
#include "tests/support/app/AppHarness.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QScroller>
#include <QtTest>

#include <numeric>

namespace {

const QString Identifier = QStringLiteral("number");

class NumberCell : public TableViewCell {
public:
    NumberCell()
        : TableViewCell(Identifier)
        , label(new QLabel(this)) {}
    QLabel *label;
};

// Rows that show an id each, with their own heights; the source counts what it is asked.
class NumberRows : public TableViewDataSource {
public:
    NumberRows(int count, const std::function<int(int)> &height) {
        for (int row = 0; row < count; ++row) {
            ids << row;
            heights << height(row);
        }
    }

    int numberOfRows(const TableView *) const override { return int(ids.size()); }
    int heightForRow(const TableView *, int row, int) const override {
        ++heightsAsked;
        return heights.at(row);
    }
    TableViewCell *cellForRow(TableView *table, int row) override {
        auto *cell = static_cast<NumberCell *>(table->dequeueReusableCell(Identifier));
        if (!cell) {
            cell = new NumberCell;
            ++cellsMade;
        }
        cell->label->setText(QString::number(ids.at(row)));
        return cell;
    }

    int total() const { return std::accumulate(heights.cbegin(), heights.cend(), 0); }

    QList<int> ids;
    QList<int> heights;
    mutable int heightsAsked = 0;
    int cellsMade = 0;
};

QString shown(const TableView &table, int row) {
    auto *cell = static_cast<NumberCell *>(table.cellForRow(row));
    return cell ? cell->label->text() : QString();
}

void wheel(TableView &table, int notches) {
    const QPointF at(100, 100);
    QWheelEvent event(at, table.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table.viewport(), &event);
}

// A phone-sized list of many rows, on screen: heights of 60 and 80 against an estimate of 50, so the list
// grows as its rows come into sight.
struct LongList {
    NumberRows rows{10000, [](int row) { return row % 2 ? 80 : 60; }};
    TableView table;

    LongList() {
        table.resize(375, 600);
        table.setEstimatedRowHeight(50);
        table.setDataSource(&rows);
        table.show();
    }
    QScrollBar *bar() { return table.verticalScrollBar(); }
    ScrollIndicator *indicator() { return table.scrollIndicator(); }
    QPoint handleCentre() { return indicator()->handleRect().center(); }
};

// A screen pushed over a root screen: a field at its top and a long list under it.
struct ListScreen {
    NumberRows rows{1000, [](int) { return 50; }};
    AppHarness harness{AppHarness::Options{1.0}}; // screens slide as they do for the user
    RecordingScreen *screen = new RecordingScreen(QStringLiteral("list"), nullptr);
    QLineEdit *field = new QLineEdit(screen);
    TableView *table = new TableView(screen);

    ListScreen() {
        field->setGeometry(10, 10, 355, 30);
        table->setGeometry(0, 50, 375, 500);
        table->setDataSource(&rows);
        harness.setRoot(new RecordingScreen(QStringLiteral("root"), nullptr));
        harness.navigationController()->pushViewController(screen, false);
        AppHarness::settle();
    }
};

} // namespace

class TestTableView : public QObject {
    Q_OBJECT
private slots:
    void cellsFollowTheirRowsWhileScrolling() {
        NumberRows rows(1000, [](int row) { return 30 + (row * 7) % 41; });
        TableView table;
        table.resize(375, 600);
        table.show();
        table.setDataSource(&rows);
        QScrollBar *bar = table.verticalScrollBar();
        QCOMPARE(bar->maximum(), rows.total() - 600);
        for (int value = 0; value <= bar->maximum() + 37; value += 37) {
            bar->setValue(value);
            int covered = 0;
            for (TableViewCell *cell : table.visibleCells()) {
                QCOMPARE(cell->geometry(), table.rectForRow(cell->row()));
                QCOMPARE(static_cast<NumberCell *>(cell)->label->text(), QString::number(cell->row()));
                covered += cell->height();
                QVERIFY(cell->geometry().intersects(table.viewport()->rect()));
            }
            QVERIFY(covered >= 600);
        }
        QCOMPARE(shown(table, 999), QString("999"));
        QCOMPARE(table.cellForRow(999)->geometry().bottom(), 599);
        // The cells in sight, no more: 600 / 30 rows and one cut at each end.
        QVERIFY2(rows.cellsMade <= 22, qPrintable(QString::number(rows.cellsMade)));
    }

    void rowsAreMeasuredAsTheyComeIntoSight() {
        NumberRows rows(10000, [](int row) { return row % 2 ? 60 : 40; });
        TableView table;
        table.resize(375, 600);
        table.show();
        table.setEstimatedRowHeight(50);
        table.setDataSource(&rows);
        QCOMPARE(rows.heightsAsked, 12); // 6 pairs of 40 and 60 fill the 600 points
        QCOMPARE(table.contentHeight(), 600 + (10000 - 12) * 50);
        QCOMPARE(shown(table, 11), QString("11"));
        QVERIFY(!table.cellForRow(12));

        // Straight to the end: the last rows are measured, the ones on the way still count at the estimate.
        table.scrollToEnd();
        QVERIFY2(rows.heightsAsked <= 12 + 13, qPrintable(QString::number(rows.heightsAsked)));
        QCOMPARE(table.cellForRow(9999)->geometry(), QRect(0, 540, 375, 60));
        QCOMPARE(shown(table, 9999), QString("9999"));

        // Back up a little at a time: each row is measured once as it comes in at the top, and the rows
        // already in sight move by the distance scrolled, never by what the new rows turn out to be.
        QScrollBar *bar = table.verticalScrollBar();
        for (int step = 0; step < 300; ++step) {
            TableViewCell *anchor = table.cellForRow(table.visibleCells().first()->row());
            const int row = anchor->row();
            const int y = anchor->y();
            bar->setValue(bar->value() - 37);
            QCOMPARE(table.cellForRow(row), anchor);
            QCOMPARE(anchor->y(), y + 37);
        }
        while (bar->value() > 0)
            bar->setValue(bar->value() - 450);
        QCOMPARE(rows.heightsAsked, 10000); // each row once
        QCOMPARE(table.contentHeight(), rows.total());
        QCOMPARE(table.cellForRow(0)->geometry(), QRect(0, 0, 375, 40));
        QCOMPARE(shown(table, 0), QString("0"));
    }

    void changesMoveOnlyTheRowsBelowThem() {
        NumberRows rows(10, [](int) { return 50; });
        TableView table;
        table.resize(375, 600);
        table.show();
        table.setDataSource(&rows);
        TableViewCell *first = table.cellForRow(0);
        TableViewCell *second = table.cellForRow(1);
        TableViewCell *fourth = table.cellForRow(3);

        rows.ids.removeAt(2);
        rows.heights.removeAt(2);
        table.deleteRows(2, 1);
        QCOMPARE(table.numberOfRows(), 9);
        QCOMPARE(table.cellForRow(1), second);
        QCOMPARE(table.cellForRow(2), fourth);
        QCOMPARE(fourth->y(), 100);
        QCOMPARE(shown(table, 2), QString("3"));

        rows.ids.insert(1, 2, 100);
        rows.heights.insert(1, 2, 80);
        table.insertRows(1, 2);
        QCOMPARE(table.cellForRow(0), first);
        QCOMPARE(shown(table, 2), QString("100"));
        QCOMPARE(table.cellForRow(3), second);
        QCOMPARE(second->y(), 50 + 160);
        QCOMPARE(table.contentHeight(), 9 * 50 + 160);

        const int asked = rows.heightsAsked;
        rows.heights[0] = 90;
        rows.ids[0] = 200;
        table.reloadRows(0, 1);
        QCOMPARE(rows.heightsAsked, asked + 1);
        QCOMPARE(shown(table, 0), QString("200"));
        QCOMPARE(table.cellForRow(0)->height(), 90);
        QCOMPARE(table.cellForRow(3), second);
        QCOMPARE(second->y(), 90 + 160);
    }

    void init() { Clock::setScale(0.1); }
    void cleanup() { Clock::setScale(1.0); }

    // The indicator is on the right edge of the list, shows while the rows move and goes once they rest.
    void theIndicatorShowsWhileTheRowsMove() {
        LongList list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.table));
        ScrollIndicator *indicator = list.indicator();
        QCOMPARE(indicator->geometry(), QRect(375 - ScrollIndicator::Width, 0, ScrollIndicator::Width, 600));
        QVERIFY(!indicator->isShowing());
        wheel(list.table, 3);
        QVERIFY(list.bar()->value() > 0);
        QVERIFY(indicator->isShowing());
        QVERIFY(indicator->handleRect().top() < 5); // near the top of a long list
        QTRY_VERIFY(!indicator->isShowing());
        // A list whose rows all fit has nothing to show.
        NumberRows few(3, [](int) { return 50; });
        list.table.setDataSource(&few);
        wheel(list.table, 3);
        QVERIFY(!indicator->isShowing());
        QVERIFY(indicator->handleRect().isEmpty());
    }

    // Dragging the handle with the mouse crosses the list in one move; down at the bottom of the track the
    // last row is in sight.
    void draggingTheIndicatorCrossesTheList() {
        LongList list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.table));
        ScrollIndicator *indicator = list.indicator();
        QPoint at = list.handleCentre();
        QTest::mousePress(indicator, Qt::LeftButton, {}, at);
        QVERIFY(indicator->isShowing() && indicator->isDragging());
        for (int step = 1; step <= 10; ++step) {
            at.ry() += 27;
            QTest::mouseMove(indicator, at);
        }
        // Halfway down the track is about halfway down the list.
        const double share = double(list.bar()->value()) / list.bar()->maximum();
        QVERIFY2(share > 0.4 && share < 0.6, qPrintable(QString::number(share)));
        QVERIFY(shown(list.table, 9999).isEmpty());
        while (list.bar()->value() < list.bar()->maximum()) {
            at.ry() += 200;
            QTest::mouseMove(indicator, at);
        }
        QTest::mouseRelease(indicator, Qt::LeftButton, {}, at);
        QCOMPARE(shown(list.table, 9999), QString("9999"));
        QCOMPARE(list.table.cellForRow(9999)->geometry().bottom(), 599);
        QVERIFY(!indicator->isDragging());
        QTRY_VERIFY(!indicator->isShowing());
    }

    // A click on the track above or below the handle moves one screen that way.
    void aClickBesideTheHandleMovesAScreen() {
        LongList list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.table));
        ScrollIndicator *indicator = list.indicator();
        wheel(list.table, 1);
        const int start = list.bar()->value();
        QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(6, 590));
        QCOMPARE(list.bar()->value(), start + 600);
        const QRect handle = indicator->handleRect();
        QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(6, handle.top() - 2));
        QCOMPARE(list.bar()->value(), start);
    }

    // Clicked, the list has the focus, and the keys move it: a screen at a time, to the first row and to
    // the last (measuring the rows on the way).
    void keysMoveTheFocusedList() {
        LongList list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.table));
        QTest::mouseClick(list.table.cellForRow(2), Qt::LeftButton, {}, QPoint(100, 20));
        QTRY_VERIFY(list.table.hasFocus());
        QTest::keyClick(list.table.windowHandle(), Qt::Key_PageDown);
        QCOMPARE(list.bar()->value(), 600);
        QTest::keyClick(list.table.windowHandle(), Qt::Key_PageDown);
        QCOMPARE(list.bar()->value(), 1200);
        QTest::keyClick(list.table.windowHandle(), Qt::Key_PageUp);
        QCOMPARE(list.bar()->value(), 600);
        QTest::keyClick(list.table.windowHandle(), Qt::Key_End);
        QCOMPARE(list.bar()->value(), list.bar()->maximum());
        QCOMPARE(shown(list.table, 9999), QString("9999"));
        QCOMPARE(list.table.cellForRow(9999)->geometry().bottom(), 599);
        QTest::keyClick(list.table.windowHandle(), Qt::Key_Home);
        QCOMPARE(list.bar()->value(), 0);
        QCOMPARE(shown(list.table, 0), QString("0"));
        QCOMPARE(list.table.cellForRow(0)->y(), 0);
    }

    // A click on a row or a turn of the wheel takes the keys from the field being edited, and the keys then
    // move the list.
    void aClickOrAWheelGivesTheListTheKeys_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("click on a row") << "click";
        QTest::newRow("wheel") << "wheel";
    }
    void aClickOrAWheelGivesTheListTheKeys() {
        QFETCH(QString, action);
        ListScreen list;
        QVERIFY(QTest::qWaitForWindowActive(list.harness.window()));
        list.field->setFocus();
        QTRY_VERIFY(list.field->hasFocus());
        if (action == "click")
            QTest::mouseClick(list.table->cellForRow(2), Qt::LeftButton, {}, QPoint(100, 20));
        else
            wheel(*list.table, 1);
        QTRY_VERIFY(list.table->hasFocus());
        QTest::keyClick(list.harness.window()->windowHandle(), Qt::Key_End);
        QCOMPARE(list.table->verticalScrollBar()->value(), list.table->verticalScrollBar()->maximum());
        QCOMPARE(shown(*list.table, 999), QString("999"));
    }

    // The list of a screen sliding away never takes the focus, though the wheel still reaches it.
    void aListOfAScreenSlidingAwayTakesNoKeys() {
        ListScreen list;
        QVERIFY(QTest::qWaitForWindowActive(list.harness.window()));
        list.harness.navigationController()->pushViewController(new RecordingScreen("next", nullptr), true);
        QVERIFY(list.harness.navigationController()->isInTransition());
        QSignalSpy focusMoves(qApp, &QApplication::focusChanged);
        wheel(*list.table, 1);
        QVERIFY(list.table->verticalScrollBar()->value() > 0);
        QCOMPARE(focusMoves.count(), 0);
    }

    // The back keys go back from a list that has the keys; with a modifier no key moves the list.
    void backKeysLeaveAListThatHasTheKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0;
    }
    void backKeysLeaveAListThatHasTheKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ListScreen list;
        QVERIFY(QTest::qWaitForWindowActive(list.harness.window()));
        QTest::mouseClick(list.table->cellForRow(2), Qt::LeftButton, {}, QPoint(100, 20));
        QTRY_VERIFY(list.table->hasFocus());
        QTest::keyClick(list.table, Qt::Key_PageDown);
        QCOMPARE(list.table->verticalScrollBar()->value(), 500);
        QTest::keyClick(list.table, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(list.table, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(list.table->verticalScrollBar()->value(), 500);
        QTest::keyClick(list.table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(list.harness.topName(), QString("root"));
    }

    // A quick drag flings the list on after the button is let go; the indicator shows while it moves.
    void aQuickDragFlings() {
        LongList list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.table));
        QWidget *viewport = list.table.viewport();
        QPoint at(150, 500);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        for (int step = 0; step < 8; ++step) {
            QTest::qWait(10);
            at.ry() -= 50;
            QTest::mouseMove(viewport, at);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        const int released = list.bar()->value();
        QVERIFY2(released > 200, qPrintable(QString::number(released)));
        QVERIFY(list.indicator()->isShowing());
        QTRY_VERIFY(QScroller::scroller(viewport)->state() == QScroller::Inactive);
        QVERIFY2(list.bar()->value() > released + 400, qPrintable(QString::number(list.bar()->value())));
    }

    void theCellUnderAHeldButtonKeepsItsRow() {
        NumberRows rows(100, [](int) { return 50; });
        QWidget window;
        window.resize(375, 600);
        auto *table = new TableView(&window);
        table->resize(375, 600);
        table->setDataSource(&rows);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TableViewCell *pressed = table->cellForRow(1);
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 75));
        QCOMPARE(QGuiApplication::mouseButtons(), Qt::MouseButtons(Qt::LeftButton));
        table->verticalScrollBar()->setValue(1000); // a drag far down the list
        QCOMPARE(pressed->row(), 1);
        QCOMPARE(table->cellForRow(1), pressed);
        QCOMPARE(shown(*table, 21), QString("21"));
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 75));
        table->verticalScrollBar()->setValue(1010);
        QCOMPARE(pressed->row() == -1 || pressed->row() >= 20, true);
        QVERIFY(!table->cellForRow(1));
    }
};

QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
