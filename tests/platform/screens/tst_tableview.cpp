#include "platform/screens/TableView.h"
#include "platform/screens/TableViewCell.h"
#include "platform/screens/TableViewDataSource.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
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

        QScrollBar *bar = table.verticalScrollBar();
        while (bar->value() < bar->maximum())
            bar->setValue(bar->maximum());
        QCOMPARE(rows.heightsAsked, 10000); // each row once
        QCOMPARE(table.contentHeight(), rows.total());
        QCOMPARE(table.cellForRow(9999)->geometry(), QRect(0, 540, 375, 60));
        QCOMPARE(shown(table, 9999), QString("9999"));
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
