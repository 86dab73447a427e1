/*
 * Checks that installing the Chinese locale translates Qt's own widget texts. Install runs once
 * before any test, and must return exactly the list that catalogs() reports. One test reads the
 * month button and weekday header of a time picker's calendar. The other reads the standard
 * context menu of a line edit.
 */
#include "app/ChineseLocale.h"
#include "tests/support/app/AppHarness.h"
#include "ui/points/lists/IntegralTimePickerView.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <memory>

// What the client installs at start-up, seen where a user meets Qt's own texts.
class TestChineseLocale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void datePickerCalendarReadsChinese();
    void contextMenuOfAFieldReadsChinese();

private:
    std::unique_ptr<AppHarness> m_harness;
};

void TestChineseLocale::initTestCase() {
    QCOMPARE(ChineseLocale::install(QCoreApplication::instance()), ChineseLocale::catalogs());
    m_harness = std::make_unique<AppHarness>();
}

void TestChineseLocale::datePickerCalendarReadsChinese() {
    IntegralTimePickerView picker;
    picker.SHOW();
    picker.beginEditing(1);
    QCalendarWidget *calendar = picker.editingPicker();
    QVERIFY(calendar);
    // Month 12 is chosen so the month button must read "十二月".
    calendar->setCurrentPage(2025, 12);
    QCOMPARE(calendar->findChild<QToolButton *>("qt_calendar_monthbutton")->text(), QString("十二月"));
    // The header row of the month, from the Chinese locale's first day of the week.
    auto *view = calendar->findChild<QAbstractItemView *>("qt_calendar_calendarview");
    QVERIFY(view);
    QStringList days;
    // Row 0 of the calendar view's model holds the weekday names, so a Sunday first column shows
    // the week starts on Sunday.
    for (int column = 0; column < view->model()->columnCount(); ++column)
        days << view->model()->index(0, column).data().toString();
    QCOMPARE(days, (QStringList{"周日", "周一", "周二", "周三", "周四", "周五", "周六"}));
}

void TestChineseLocale::contextMenuOfAFieldReadsChinese() {
    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('('), 0, 0).section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(texts.contains("复制") && texts.contains("粘贴") && texts.contains("全选"),
             qPrintable(texts.join(' ')));
}

QTEST_MAIN(TestChineseLocale)
#include "tst_chineselocale.moc"
