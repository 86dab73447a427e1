#include "app/AppDelegate.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/PullToRefresh.h"
#include "platform/input/ScrollIndicator.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/TableViewCell.h"
#include "store/DatabaseUtil.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/Contrast.h"
#include "tests/support/app/DatabaseSettle.h"
#include "tests/support/backend/FakeBackend.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/points/records/CodeRecordCell.h"
#include "ui/points/records/CodeRecordTable.h"
#include "ui/points/records/CodeRecordViewController.h"
#include "ui/points/scan/ScanCodeViewController.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QtTest>

#include <sqlite3.h>

Q_DECLARE_METATYPE(BackendReply)

namespace {
const QString UserId = QStringLiteral("7");
const QString Terminal = QStringLiteral("T1");
const QString CodeA = QStringLiteral("00000000000000000001");
const QString CodeB = QStringLiteral("00000000000000000002");
const QString CodeC = QStringLiteral("00000000000000000003");
// A request of the test fails on its own only when the back end hangs.
constexpr int RequestCeilingMs = 60000;

QString dayKey(const QDate &date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QJsonObject uploadReply(const QStringList &codes, const QString &result = QStringLiteral("success")) {
    QJsonArray list;
    for (const QString &code : codes)
        list.append(QJsonObject{{"barCode", code}});
    return {{"result", result}, {"msg", ""}, {"obj", QJsonObject{{"codes", list}}}};
}

// What a page lists once the database calls made so far have come back: "day: code code ..." per section,
// collapsed sections included by their header only.
QStringList listed(const CodeRecordDayModel *model) {
    settleDatabase();
    QStringList sections;
    for (const CodeRecordDayModel::Day &day : model->days()) {
        QStringList codes;
        for (const CodeRecord &record : day.records)
            codes << record.barCode;
        for (const QJsonObject &record : day.processed)
            codes << record.value("barCode").toString();
        sections << day.key + ": " + codes.join(' ');
    }
    return sections;
}

// A left-button drag in a few steps. The pointer's place on the screen is fixed at the start: the widget
// itself moves while the pager follows the drag.
void drag(QWidget *target, const QPoint &from, const QPoint &to) {
    const QPoint origin = target->mapToGlobal(QPoint(0, 0));
    auto send = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(origin + at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A wheel turn: notches (angle) of a mouse wheel, or pixels of a touchpad.
void sendWheel(QWidget *target, const QPoint &angle, const QPoint &pixels = {}) {
    const QPointF at(target->width() / 2, target->height() / 2);
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

class TestCodeRecordViewController : public QObject {
    Q_OBJECT
private slots:
    void init() {
        AppHarness::Options options;
        // Animations and the banner's fade run, shortened; the result HUDs stay up for 300 ms.
        options.durationScale = 0.2;
        m_harness = std::make_unique<AppHarness>(options);
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->listen());
        m_harness->config().backendHost = m_backend->hostWithPort();
        m_harness->applyConfig();
        LocalNotifier::setInstance(&m_notifier);
        UserDefaults::resetStandard();
        setToday(QDate(2025, 6, 15));
        m_database.initDB();
    }

    void cleanup() {
        m_harness.reset(); // the screen goes first
        m_delegate.reset();
        m_backend.reset();
        LocalNotifier::setInstance(nullptr);
        UserDefaults::resetStandard();
    }

    void todaysScanMovesToSentWhenTheReplyNamesIt() {
        store(CodeA, m_today);
        store(CodeB, m_today);
        store(CodeC, m_today, QStringLiteral("8")); // another account's scan on this phone
        auto *screen = open();
        QCOMPARE(listed(screen->pageModel(CodeRecordViewController::UnsentPage)),
                 QStringList{dayKey(m_today) + ": " + CodeA + " " + CodeB});
        QVERIFY(screen->emptyImage(CodeRecordViewController::UnsentPage)->isHidden());
        QVERIFY(listed(screen->pageModel(CodeRecordViewController::SentPage)).isEmpty());

        m_backend->setReply("/mt/s/", FakeBackend::Reply::json(uploadReply({CodeA})).delayed(150));
        confirmUpload(screen);
        QCOMPARE(m_harness->hud().status, QString("上传中"));
        QVERIFY(m_harness->hud().blocksTouches);
        QTRY_COMPARE(m_harness->hud().status, QString("上传成功!"));
        QCOMPARE(m_harness->hud().mark, ProgressHUD::Mark::Success);

        const RecordedRequest request = m_backend->requests("/mt/s/").value(0);
        QVERIFY(request.signValid());
        QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginSuccess);
        const QJsonArray expectedCodes{QJsonObject{{"barCode", CodeA}, {"time", dayKey(m_today)}},
                                       QJsonObject{{"barCode", CodeB}, {"time", dayKey(m_today)}}};
        QCOMPARE(request.fields.value("codes").toArray(), expectedCodes);
        // Session values go as stored: the number stays a number.
        for (const char *key :
             {"collect_code", "terminalCode", "shop_uuid", "master_code", "unique_id", "userId"})
            QCOMPARE(request.fields.value(key), QJsonValue::fromVariant(UserDefaults::standard().value(key)));
        QCOMPARE(request.fields.value("unique_id"), QJsonValue(4401));
        QCOMPARE(request.fields.value("storeLatitude").toString(), QString("30.250000"));
        QCOMPARE(request.fields.value("storeLongitude").toString(), QString("120.160000"));
        QVERIFY(!request.fields.contains("collect_id"));

        // The code the reply names is sent; the other stays unsent.
        QCOMPARE(listed(screen->pageModel(CodeRecordViewController::UnsentPage)),
                 QStringList{dayKey(m_today) + ": " + CodeB});
        QCOMPARE(listed(screen->pageModel(CodeRecordViewController::SentPage)),
                 QStringList{dayKey(m_today) + ": " + CodeA});
        QCOMPARE(m_database.SearchCodeRecord(0, "8", Terminal).size(), 1);
    }

    void refusedOrFailedUploadChangesNothing_data() {
        QTest::addColumn<BackendReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << FakeBackend::Reply::json(uploadReply({CodeA}, "fail")) << "上传失败!";
        QTest::newRow("not JSON") << FakeBackend::Reply::raw(200, "<html>") << "上传失败!";
        QTest::newRow("HTTP error") << FakeBackend::Reply::raw(500, "oops") << "网络连接超时,请重新上传!";
    }
    void refusedOrFailedUploadChangesNothing() {
        QFETCH(BackendReply, reply);
        QFETCH(QString, message);
        store(CodeA, m_today);
        store(CodeB, m_today.addDays(-1));
        auto *screen = open();
        m_backend->setReply("/mt/s/", reply);
        confirmUpload(screen);
        QTRY_COMPARE(m_harness->hud().status, message);
        QCOMPARE(m_harness->hud().mark, ProgressHUD::Mark::Error);
        QCOMPARE(m_database.SearchCodeRecord(0, UserId, Terminal).size(), 2);
        QCOMPARE(m_database.SearchCodeRecord(1, UserId, Terminal).size(), 0);
        QCOMPARE(screen->pageModel(CodeRecordViewController::UnsentPage)->sectionCount(), 2);
    }

    void uploadAsksFirstAndNeedsRecords() {
        auto *screen = open();
        QVERIFY(screen->emptyImage(CodeRecordViewController::UnsentPage)->isVisibleTo(screen));
        // Placed by the screen's height (667), not by the shorter view's.
        QCOMPARE(screen->emptyImage(CodeRecordViewController::UnsentPage)->geometry(),
                 QRect(PhoneWindow::Width / 2 - 37, PhoneWindow::Height / 2 - 90, 75, 90));
        QCOMPARE(screen->emptyImage(CodeRecordViewController::ProcessedPage)->geometry().top(),
                 PhoneWindow::Height / 2 - 140);
        screen->navigationItem()->rightBarButtonItem()->trigger();
        AlertView *alert = m_harness->waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString("提示"));
        QCOMPARE(alert->message(), QString("没有未上传的条码记录 "));
        QCOMPARE(alert->buttonTitles(), QStringList{"确定"});
        QVERIFY(m_harness->pressAlertButton("确定"));

        store(CodeA, m_today);
        screen->SendCodeAction();
        alert = m_harness->waitForAlert();
        QCOMPARE(alert->title(), QString("确定上传所有记录"));
        QCOMPARE(alert->buttonTitles(), (QStringList{"取消", "确定"}));
        QVERIFY(m_harness->pressAlertButton("取消"));
        AppHarness::settle(50);
        QCOMPARE(m_backend->requests("/mt/s/").size(), 0);
        QVERIFY(!m_harness->hud().showing);
    }

    // 01:00 on the device: east of UTC that is still yesterday in UTC. The scan is stored under the local
    // date and listed under today's key.
    void earlyMorningScanIsListedUnderToday() {
        const QDateTime early(m_today, QTime(1, 0));
        Clock::setNowFunction([early] { return early; });
        auto *screen = open();
        ScanCodeViewController scan;
        scan.InsertSqlite(CodeA);
        QCOMPARE(scan.codeRecord().time, dayKey(m_today));
        QCOMPARE(m_database.InsertCodeRecord(scan.codeRecord()), 0);
        screen->UnSendCodeAction();
        settleDatabase();
        QCOMPARE(screen->pageModel(CodeRecordViewController::UnsentPage)->dayKeys().value(0),
                 dayKey(m_today));
        QCOMPARE(listed(screen->pageModel(CodeRecordViewController::UnsentPage)),
                 QStringList{dayKey(m_today) + ": " + CodeA});
    }

    void dayKeysFollowTheCalendar_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("30 December") << QDate(2025, 12, 30)
                                     << QStringList{"2025-12-30", "2025-12-29", "2025-12-28", "2025-12-27",
                                                    "2025-12-26", "2025-12-25", "2025-12-24"};
        QTest::newRow("2 January") << QDate(2026, 1, 2)
                                   << QStringList{"2026-01-02", "2026-01-01", "2025-12-31", "2025-12-30",
                                                  "2025-12-29", "2025-12-28", "2025-12-27"};
        QTest::newRow("1 March, leap year")
            << QDate(2028, 3, 1) << QStringList{"2028-03-01", "2028-02-29", "2028-02-28", "2028-02-27",
                                                "2028-02-26", "2028-02-25", "2028-02-24"};
    }
    void dayKeysFollowTheCalendar() {
        QFETCH(QDate, today);
        QFETCH(QStringList, keys);
        setToday(today);
        QCOMPARE(CodeRecordViewController::GetLastSevenDay(), keys);
        // A scan of each of the last days of the year is found under its own key.
        store(CodeA, QDate::fromString(keys.at(1), "yyyy-MM-dd"));
        store(CodeB, QDate::fromString(keys.at(3), "yyyy-MM-dd"));
        auto *screen = open();
        QCOMPARE(screen->pageModel(CodeRecordViewController::UnsentPage)->dayKeys(),
                 (QStringList{keys.at(1), keys.at(3)}));
    }

    void sevenDayOldRecordIsUploadedButNotListed() {
        store(CodeA, m_today.addDays(-6));
        store(CodeB, m_today.addDays(-7));
        store(CodeC, m_today.addDays(-9)); // purged at start-up
        auto *screen = open();
        QCOMPARE(listed(screen->pageModel(CodeRecordViewController::UnsentPage)),
                 QStringList{dayKey(m_today.addDays(-6)) + ": " + CodeA});

        m_backend->setReply("/mt/s/", FakeBackend::Reply::json(uploadReply({CodeA, CodeB})));
        confirmUpload(screen);
        QTRY_COMPARE(m_harness->hud().status, QString("上传成功!"));
        QStringList uploaded;
        for (const QJsonValue &code : m_backend->requests("/mt/s/").value(0).fields.value("codes").toArray())
            uploaded << code.toObject().value("barCode").toString();
        QCOMPARE(uploaded, (QStringList{CodeA, CodeB}));
        QCOMPARE(m_database.SearchCodeRecord(1, UserId, Terminal).size(), 2);
        QCOMPARE(listed(screen->pageModel(CodeRecordViewController::SentPage)),
                 QStringList{dayKey(m_today.addDays(-6)) + ": " + CodeA});
    }

    void collapsedSectionStaysCollapsedAcrossReloads() {
        store(CodeA, m_today);
        store(CodeB, m_today.addDays(-2));
        store(CodeC, m_today.addDays(-2));
        auto *screen = open();
        CodeRecordDayModel *model = screen->pageModel(CodeRecordViewController::UnsentPage);
        CodeRecordTable *table = screen->tableView(CodeRecordViewController::UnsentPage);

        // A tap on the first header collapses it; its header still counts its records.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectForRow(0).center());
        QVERIFY(model->isCollapsed(0));
        QCOMPARE(model->rowsInSection(0), 0);
        QCOMPARE(model->index(0).data(CodeRecordDayModel::RecordCountRole).toInt(), 1);
        QCOMPARE(model->rowCount(), 4); // two headers and the two records of the second day

        screen->UnTableViewData();
        settleDatabase();
        QVERIFY(model->isCollapsed(0));
        QVERIFY(!model->isCollapsed(1));
        QCOMPARE(model->rowCount(), 4);
        screen->UnHeaderClick(0);
        QCOMPARE(model->rowCount(), 5);
    }

    // A day of many records: the page reads its count and the records in sight, and the rest as the list is
    // scrolled down to them; every row still shows its own code.
    void manyRecordsAreReadAsTheyComeInSight() {
        const int count = 3000;
        storeMany(count, m_today);
        store(CodeA, m_today.addDays(-1));
        auto *screen = open();
        CodeRecordDayModel *model = screen->pageModel(CodeRecordViewController::UnsentPage);
        QCOMPARE(model->dayKeys(), (QStringList{dayKey(m_today), dayKey(m_today.addDays(-1))}));
        QCOMPARE(model->index(0).data(CodeRecordDayModel::RecordCountRole).toInt(), count);
        QCOMPARE(model->rowCount(), count + 3);
        QVERIFY2(model->recordsRead(0) < count / 10, qPrintable(QString::number(model->recordsRead(0))));

        CodeRecordTable *table = screen->tableView(CodeRecordViewController::UnsentPage);
        QTRY_VERIFY(table->verticalScrollBar()->maximum() > 60 * (count - 20));
        table->scrollToEnd();
        const int lastOfDay = count; // the header comes first
        QTRY_COMPARE(model->index(lastOfDay).data(CodeRecordDayModel::BarCodeRole).toString(),
                     manyCode(count - 1));
        QCOMPARE(model->index(lastOfDay - 1).data(CodeRecordDayModel::BarCodeRole).toString(),
                 manyCode(count - 2));
        QCOMPARE(model->index(lastOfDay + 2).data(CodeRecordDayModel::BarCodeRole).toString(), CodeA);
        QCOMPARE(model->recordsRead(0), count);
    }

    // A page's list moves as every list does: the wheel gives it the keys and moves it a row of 60 points
    // per notch, End reaches the last record of a long day (read as it comes in sight), Home and Page Down
    // move it; the keys go with the page shown, and Alt+Left still goes back.
    void listsTakeTheKeysAndReachADaysEnd() {
        const int count = 3000;
        storeMany(count, m_today);
        store(CodeA, m_today.addDays(-1));
        auto *screen = open(true);
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
        CodeRecordDayModel *model = screen->pageModel(CodeRecordViewController::UnsentPage);
        CodeRecordTable *table = screen->tableView(CodeRecordViewController::UnsentPage);
        QScrollBar *bar = table->verticalScrollBar();
        QWindow *keys = m_harness->window()->windowHandle();

        for (int notch = 0; notch < 10; ++notch)
            sendWheel(table->viewport(), {0, -120});
        QCOMPARE(bar->value(), 600);
        QVERIFY(table->scrollIndicator()->isShowing());
        QTRY_VERIFY(table->hasFocus());
        QTest::keyClick(keys, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        const int lastOfDay = count; // the header comes first
        QVERIFY(table->cellForRow(lastOfDay));
        QVERIFY(table->cellForRow(lastOfDay + 2)); // yesterday's record under its header
        QTRY_COMPARE(model->index(lastOfDay).data(CodeRecordDayModel::BarCodeRole).toString(),
                     manyCode(count - 1));
        QTest::keyClick(keys, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(keys, Qt::Key_PageDown);
        QCOMPARE(bar->value(), table->viewport()->height());

        QTest::mouseClick(screen->pageButton(CodeRecordViewController::SentPage), Qt::LeftButton);
        QVERIFY(screen->tableView(CodeRecordViewController::SentPage)->hasFocus());
        QTest::keyClick(keys, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(m_harness->topName(), QString("scan"));
    }

    // Another program holds the file: selecting a page and asking to upload return having read nothing (no
    // page shown, no alert), and what they read shows once the file is let go.
    void lockedFileLeavesTheScreenFree() {
        store(CodeA, m_today);
        auto *screen = open();
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(m_database.getDBfile().toUtf8().constData(), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        QSignalSpy shown(screen, &CodeRecordViewController::pageReloaded);
        screen->IsSendCodeAction();
        screen->UnSendCodeAction();
        screen->SendCodeAction();
        QCOMPARE(shown.count(), 0);
        QVERIFY(!m_harness->visibleAlert());
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QCOMPARE(listed(screen->pageModel(CodeRecordViewController::UnsentPage)),
                 QStringList{dayKey(m_today) + ": " + CodeA});
        AlertView *confirm = m_harness->waitForAlert();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QString("确定上传所有记录"));
        QVERIFY(m_harness->pressAlertButton("取消"));
    }

    // The page is read again (an upload, a pull) while the rest of a long day is being read for the rows
    // in sight: the rows read for the page as it was are not put into the page read anew, and every row
    // shows its own record.
    void aPageReadAgainWhileMoreRowsAreReadShowsItsOwnRows() {
        const int count = 3000;
        storeMany(count, m_today);
        auto *screen = open();
        CodeRecordDayModel *model = screen->pageModel(CodeRecordViewController::UnsentPage);
        CodeRecordTable *table = screen->tableView(CodeRecordViewController::UnsentPage);
        auto askForRowsInSight = [&] {
            for (TableViewCell *cell : table->visibleCells())
                model->index(cell->row()).data(CodeRecordDayModel::BarCodeRole);
        };
        // Rows past the first ones read come in sight and are read.
        table->verticalScrollBar()->setValue(60 * 150);
        askForRowsInSight();
        settleDatabase();
        const int readBefore = model->recordsRead(0);
        QVERIFY2(readBefore > 150, qPrintable(QString::number(readBefore)));

        // The database thread is held: the page is read again, and rows further down ask for more of the
        // page as it was before that read has come.
        QSemaphore gate;
        DatabaseWorker::shared().run([&gate](DatabaseUtil &) { gate.acquire(); });
        screen->UnTableViewData();
        table->verticalScrollBar()->setValue(60 * (readBefore + 50));
        askForRowsInSight();
        gate.release();
        settleDatabase();
        askForRowsInSight();
        settleDatabase();

        QVERIFY(model->recordsRead(0) > readBefore + 50);
        for (int record = 0; record < model->recordsRead(0); ++record)
            QCOMPARE(model->index(record + 1).data(CodeRecordDayModel::BarCodeRole).toString(),
                     manyCode(record));
    }

    // A row far down a long day (End) has the records on the way read in steps, in order, none of them the
    // whole day. A step that comes back short (another program held the file) leaves no gap: the next step,
    // asked before it failed, does not take its rows' place, and its rows are asked for again as they show.
    void readsOfMoreRowsStayInOrder() {
        const int count = 42857;
        auto stored = [](int from, int to) {
            QList<CodeRecord> records;
            for (int i = from; i < to; ++i) {
                CodeRecord record;
                record.barCode = manyCode(i);
                records << record;
            }
            return records;
        };
        CodeRecordDayModel::Day day{"2025-06-15", stored(0, 100), {}};
        day.stored = count;
        CodeRecordDayModel model;
        model.setDays({day});
        const int generation = model.generation();
        QSignalSpy wanted(&model, &CodeRecordDayModel::recordsWanted);

        QCOMPARE(model.index(count).data(CodeRecordDayModel::BarCodeRole).toString(), QString());
        QVERIFY(wanted.count() > 1);
        int next = 100;
        for (const QList<QVariant> &step : std::as_const(wanted)) {
            QCOMPARE(step.at(0).toInt(), generation);
            QCOMPARE(step.at(2).toInt(), next);
            next = step.at(3).toInt();
            QVERIFY(next - step.at(2).toInt() <= count / 8);
        }
        QCOMPARE(next, count);

        const int firstTo = wanted.at(0).at(3).toInt();
        const int secondTo = wanted.at(1).at(3).toInt();
        model.appendRecords(generation, 0, 100, firstTo, {});
        model.appendRecords(generation, 0, firstTo, secondTo, stored(firstTo, secondTo));
        QCOMPARE(model.recordsRead(0), 100);
        wanted.clear();
        QCOMPARE(model.index(101).data(CodeRecordDayModel::BarCodeRole).toString(), QString());
        QCOMPARE(wanted.value(0).value(2).toInt(), 100);
        const int againTo = wanted.value(0).value(3).toInt();
        model.appendRecords(generation, 0, 100, againTo, stored(100, againTo));
        QCOMPARE(model.index(101).data(CodeRecordDayModel::BarCodeRole).toString(), manyCode(100));
        QCOMPARE(model.index(againTo).data(CodeRecordDayModel::BarCodeRole).toString(),
                 manyCode(againTo - 1));
    }

    // A processed record's state picks its mark and the colour of its result line: 0 and 1, as text or as a
    // number, are a success (the success mark, green), any other value a warning (the warning mark, orange).
    void processedRecordsAreStyledByState_data() {
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<bool>("success");
        QTest::newRow("text 1") << QJsonValue("1") << true;
        QTest::newRow("number 1") << QJsonValue(1) << true;
        QTest::newRow("text 0") << QJsonValue("0") << true;
        QTest::newRow("number 0") << QJsonValue(0) << true;
        QTest::newRow("number 3") << QJsonValue(3) << false;
        QTest::newRow("text 2") << QJsonValue("2") << false;
        QTest::newRow("number -1") << QJsonValue(-1) << false;
    }
    void processedRecordsAreStyledByState() {
        QFETCH(QJsonValue, state);
        QFETCH(bool, success);
        CodeRecordDayModel model;
        const QJsonObject record{{"barCode", CodeB},
                                 {"msg", "积分成功"},
                                 {"grade", 5},
                                 {"time", "2025-06-15 09:30:00"},
                                 {"state", state}};
        model.setDays({CodeRecordDayModel::Day{"2025-06-15", {}, {record}}});
        CodeRecordTable table(&model, CodeRecordCell::Style::Processed);
        table.resize(375, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QImage row = table.cellForRow(1)->grab().toImage();
        const QColor box = row.pixelColor(3, 3);

        QImage mark(20, 20, row.format());
        mark.fill(box);
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(QRect(0, 0, 20, 20),
                           QPixmap(success ? ":/images/recode_success.png" : ":/images/recode_warn.png"));
        painter.end();
        QCOMPARE(row.copy(5, 23, 20, 20), mark);

        const QColor text = Contrast::textColour(row, QRect(27, 23, 300, 21), box);
        QVERIFY2(success ? text.green() > 2 * text.red() : text.red() > 2 * text.green(),
                 qPrintable(text.name()));
    }

    void processedPageShowsTheLastSevenDaysOfTheReply() {
        const QJsonObject today{{"barCode", CodeA},
                                {"msg", "积分成功"},
                                {"grade", 5},
                                {"time", dayKey(m_today) + " 09:30:00"},
                                {"state", "1"},
                                {"productsEnterprise", "0"},
                                {"productsName", "Name"},
                                {"spec", "10mg"}};
        const QJsonObject odd{{"barCode", CodeC},
                              {"msg", "ok"},
                              {"grade", "2"},
                              {"time", dayKey(m_today) + " 08:00:00"},
                              {"state", 0},
                              {"productsEnterprise", 12},
                              {"productsName", QJsonValue::Null}};
        const QJsonObject yesterday{
            {"barCode", CodeB},    {"msg", "重复"},
            {"grade", 0},          {"time", dayKey(m_today.addDays(-1)) + " 18:00:00"},
            {"state", 3},          {"productsEnterprise", "0"},
            {"productsName", "0"}, {"spec", "0"}};
        const QJsonObject otherFormat{{"barCode", "x1"}, {"time", "2025/06/15 09:30"}};
        const QJsonObject tooOld{{"barCode", "x2"}, {"time", dayKey(m_today.addDays(-7)) + " 09:30:00"}};
        const QJsonObject unpadded{{"barCode", "x3"}, {"time", "2025-6-15 9:3:5"}};
        m_backend->setReply(
            "/mt/r", FakeBackend::Reply::json(
                         QJsonObject{{"result", "success"},
                                     {"obj", QJsonObject{{"integral", 1234.5},
                                                         {"codes", QJsonArray{today, yesterday, otherFormat,
                                                                              odd, tooOld, unpadded}}}}})
                         .delayed(100));
        auto *screen = open();
        screen->pageButton(CodeRecordViewController::ProcessedPage)->click();
        QCOMPARE(screen->btnTag(), 2);
        QCOMPARE(screen->title(), QString("已处理记录"));
        QVERIFY(!screen->navigationItem()->rightBarButtonItem());
        QCOMPARE(m_harness->hud().status, QString("正在加载..."));
        QTRY_VERIFY(!m_harness->hud().showing);

        CodeRecordDayModel *model = screen->pageModel(CodeRecordViewController::ProcessedPage);
        QCOMPARE(listed(model), (QStringList{dayKey(m_today) + ": " + CodeA + " " + CodeC + " x3",
                                             dayKey(m_today.addDays(-1)) + ": " + CodeB}));
        QCOMPARE(screen->reIntegralLabel()->text(), QString("可用积分:  1234.5"));
        QCOMPARE(m_backend->requests("/mt/r").value(0).fields, (QJsonObject{{"userId", UserId}}));

        QCOMPARE(CodeRecordCell::productLines(today), (QStringList{"Name", "10mg"}));
        QCOMPARE(CodeRecordCell::processedRowHeight(today), 112);
        QCOMPARE(CodeRecordCell::processedRowHeight(yesterday), 70);
        QCOMPARE(CodeRecordCell::productLines(odd), (QStringList{"12", "", ""}));
        QVERIFY(CodeRecordCell::isSuccess(today));
        QVERIFY(!CodeRecordCell::isSuccess(yesterday));
        CodeRecordTable *table = screen->tableView(CodeRecordViewController::ProcessedPage);
        QCOMPARE(table->rectForRow(1).height(), 112);
        screen->grab(); // every row paints

        // A failed request leaves the page as it was.
        m_backend->setReply("/mt/r", FakeBackend::Reply::raw(500, ""));
        screen->UnSendCodeAction();
        screen->WebCodeAction();
        QTRY_COMPARE(m_backend->requests("/mt/r").size(), 2);
        QTRY_VERIFY(!m_harness->hud().showing);
        QCOMPARE(model->sectionCount(), 2);
        QCOMPARE(screen->reIntegralLabel()->text(), QString("可用积分:  1234.5"));
    }

    // Every text of the rows reads at 4.5:1 or more on its box, and the header's count keeps off the
    // window's right edge.
    void rowsReadWellAndKeepOffTheEdge() {
        const int width = 375;
        CodeRecordDayModel stored;
        CodeRecord record;
        record.barCode = CodeA;
        record.time = "2025-06-15";
        stored.setDays({CodeRecordDayModel::Day{"2025-06-15", {record}, {}}});
        CodeRecordDayModel processed;
        const QJsonObject done{{"barCode", CodeB}, {"msg", "积分成功"},
                               {"grade", 5},       {"time", "2025-06-15 09:30:00"},
                               {"state", "1"},     {"productsName", "感冒灵"}};
        QJsonObject refused = done;
        refused["barCode"] = CodeC;
        refused["msg"] = "重复扫描";
        refused["state"] = "3";
        processed.setDays({CodeRecordDayModel::Day{"2025-06-15", {}, {done, refused}}});

        struct Case {
            CodeRecordDayModel *model;
            CodeRecordCell::Style style;
            int row;
            QList<QRect> lines; // within the row
        };
        const QList<Case> cases{
            {&stored,
             CodeRecordCell::Style::Unsent,
             1,
             {QRect(2, 2, width - 4, 28), QRect(2, 30, width - 4, 28)}},
            {&processed,
             CodeRecordCell::Style::Processed,
             1,
             {QRect(5, 2, 300, 21), QRect(27, 23, 300, 21), QRect(5, 44, 300, 21), QRect(5, 65, 300, 63)}},
            {&processed, CodeRecordCell::Style::Processed, 2, {QRect(27, 23, 300, 21)}},
            {&stored, CodeRecordCell::Style::Sent, 0, {QRect(10, 0, 100, 30), QRect(width - 90, 0, 90, 30)}},
        };
        for (const Case &c : cases) {
            CodeRecordTable table(c.model, c.style);
            table.resize(width, 600);
            table.show();
            QVERIFY(QTest::qWaitForWindowExposed(&table));
            const QImage image = table.cellForRow(c.row)->grab().toImage();
            const QColor box = image.pixelColor(3, 3);
            for (const QRect &line : c.lines) {
                const QColor text = Contrast::textColour(image, line, box);
                QVERIFY2(Contrast::ratio(text, box) >= 4.5,
                         qPrintable(QString("row %1 line at y %2: %3 on %4, %5:1")
                                        .arg(c.row)
                                        .arg(line.y())
                                        .arg(text.name(), box.name())
                                        .arg(Contrast::ratio(text, box), 0, 'f', 2)));
            }
            if (c.row == 0) {
                // The rightmost column that any glyph of "1条" reaches.
                int rightmost = -1;
                for (int x = 0; x < width; ++x)
                    for (int y = 0; y < image.height(); ++y)
                        if (Contrast::ratio(image.pixelColor(x, y), box) > 1.5)
                            rightmost = x;
                QVERIFY2(rightmost <= width - 9, qPrintable(QString::number(rightmost)));
            }
        }
    }

    // The day of a processed record's time, by its date part alone: the hour that Europe/Berlin skips on
    // 30 March 2025 and the one it repeats on 26 October are times of their days like any other.
    void turnDateReadsTheDay_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("day");
        QTest::newRow("padded") << "2025-06-15 09:30:00"
                                << "2025-06-15";
        QTest::newRow("unpadded") << "2026-1-2 3:4:5"
                                  << "2026-01-02";
        QTest::newRow("skipped hour") << "2025-03-30 02:30:00"
                                      << "2025-03-30";
        QTest::newRow("repeated hour") << "2025-10-26 02:30:00"
                                       << "2025-10-26";
        QTest::newRow("last second") << "2024-02-29 23:59:59"
                                     << "2024-02-29";
        QTest::newRow("early year") << "0026-07-08 00:00:00"
                                    << "0026-07-08";
        QTest::newRow("no such day") << "2025-02-29 10:00:00"
                                     << "";
        QTest::newRow("month 13") << "2025-13-01 10:00:00"
                                  << "";
        QTest::newRow("hour 24") << "2025-06-15 24:00:00"
                                 << "";
        QTest::newRow("minute 60") << "2025-06-15 23:60:00"
                                   << "";
        QTest::newRow("second 60") << "2025-06-15 23:59:60"
                                   << "";
        QTest::newRow("year 0") << "0000-01-01 00:00:00"
                                << "";
        QTest::newRow("two-digit year") << "25-06-15 09:30:00"
                                        << "";
        QTest::newRow("five-digit year") << "20250-06-15 09:30:00"
                                         << "";
        QTest::newRow("three-digit month") << "2025-006-15 09:30:00"
                                           << "";
        QTest::newRow("no seconds") << "2025-06-15 09:30"
                                    << "";
        QTest::newRow("date only") << "2025-06-15"
                                   << "";
        QTest::newRow("T between") << "2025-06-15T09:30:00"
                                   << "";
        QTest::newRow("leading space") << " 2025-06-15 09:30:00"
                                       << "";
        QTest::newRow("trailing space") << "2025-06-15 09:30:00 "
                                        << "";
        QTest::newRow("fraction") << "2025-06-15 09:30:00.5"
                                  << "";
        QTest::newRow("full-width digits") << "２０２５-06-15 09:30:00"
                                           << "";
        QTest::newRow("slashes") << "2025/06/15 09:30:00"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void turnDateReadsTheDay() {
        QFETCH(QString, time);
        QFETCH(QString, day);
        QCOMPARE(CodeRecordViewController::TurnDate(time), day);
    }

    void processedRecordOfASkippedHourIsListed() {
        setToday(QDate(2025, 3, 31));
        const QJsonObject skipped{{"barCode", CodeA}, {"time", "2025-03-30 02:30:00"}, {"state", 1}};
        const QJsonObject after{{"barCode", CodeB}, {"time", "2025-03-30 03:00:00"}, {"state", 1}};
        m_backend->setReply(
            "/mt/r", FakeBackend::Reply::json(QJsonObject{
                         {"result", "success"},
                         {"obj", QJsonObject{{"integral", 3}, {"codes", QJsonArray{skipped, after}}}}}));
        auto *screen = open();
        screen->WebCodeAction();
        QTRY_COMPARE(m_backend->requests("/mt/r").size(), 1);
        QTRY_VERIFY(!m_harness->hud().showing);
        QCOMPARE(listed(screen->pageModel(CodeRecordViewController::ProcessedPage)),
                 QStringList{"2025-03-30: " + CodeA + " " + CodeB});
    }

    void pagesFollowButtonsAndThePager() {
        auto *screen = open();
        QCOMPARE(screen->title(), QString("未发送记录"));
        QVERIFY(screen->navigationItem()->rightBarButtonItem());
        const int width = screen->scrollView()->width();
        QCOMPARE(width, PhoneWindow::Width);

        screen->pageButton(CodeRecordViewController::SentPage)->click();
        QCOMPARE(screen->title(), QString("已发送记录"));
        QVERIFY(!screen->navigationItem()->rightBarButtonItem());
        QTRY_COMPARE(screen->scrollView()->horizontalScrollBar()->value(), width);

        // The pager comes to rest a little left of the first page's middle: page 0.
        screen->scrollView()->horizontalScrollBar()->setValue(width / 2 - 1);
        screen->scrollViewDidEndDecelerating();
        QCOMPARE(screen->btnTag(), 0);
        QCOMPARE(screen->title(), QString("未发送记录"));
        QCOMPARE(screen->navigationItem()->rightBarButtonItem()->text(), QString("上传条码"));
    }

    void mouseDragAndWheelRestOnAPage() {
        m_backend->setReply("/mt/r", FakeBackend::Reply::json(QJsonObject{
                                         {"result", "success"},
                                         {"obj", QJsonObject{{"codes", QJsonArray{}}, {"integral", 0}}}}));
        store(CodeA, m_today);
        auto *screen = open();
        QWidget *unsent = screen->tableView(CodeRecordViewController::UnsentPage)->viewport();
        QWidget *sent = screen->tableView(CodeRecordViewController::SentPage)->viewport();

        // A drag to the left, starting on a section header: the next page, and the header took no click.
        drag(unsent, {250, 15}, {100, 20});
        verifyRestsOn(screen, CodeRecordViewController::SentPage);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!screen->pageModel(CodeRecordViewController::UnsentPage)->isCollapsed(0));
        // A short drag slides back.
        drag(sent, {100, 100}, {130, 100});
        verifyRestsOn(screen, CodeRecordViewController::SentPage);
        if (QTest::currentTestFailed())
            return;
        // One notch of a horizontal wheel: the next page.
        sendWheel(sent, {-120, 0});
        verifyRestsOn(screen, CodeRecordViewController::ProcessedPage);
        if (QTest::currentTestFailed())
            return;
        // A touchpad scroll back in small steps.
        QWidget *processed = screen->tableView(CodeRecordViewController::ProcessedPage)->viewport();
        for (int step = 0; step < 5; ++step)
            sendWheel(processed, {24, 0}, {20, 0});
        verifyRestsOn(screen, CodeRecordViewController::SentPage);
        if (QTest::currentTestFailed())
            return;
        // A vertical drag stays with the list.
        drag(sent, {100, 100}, {110, 200});
        QCOMPARE(screen->scrollView()->horizontalScrollBar()->value(), screen->scrollView()->width());
    }

    // A pull at the top of the unsent page reloads it, on a short list as on one long enough for its drag
    // scroller to move; after the pull the list drags as before.
    void pullingTheUnsentPageReloadsIt_data() {
        QTest::addColumn<int>("stored");
        QTest::newRow("short list") << 1;
        QTest::newRow("long list") << 30;
    }
    void pullingTheUnsentPageReloadsIt() {
        QFETCH(int, stored);
        storeMany(stored, m_today);
        auto *screen = open();
        screen->IsSendCodeAction();
        store(CodeA, m_today); // shows once the page is read again
        CodeRecordTable *table = screen->tableView(CodeRecordViewController::UnsentPage);
        QWidget *viewport = table->viewport();
        PullToRefresh *refresh = screen->refreshControl();
        // The pointer moves down a few pixels at a time, as a mouse's does.
        QPoint at(100, 40);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        while (at.y() < 60) {
            at.ry() += 4;
            QTest::mouseMove(viewport, at);
        }
        QCOMPARE(refresh->text(), QString("下拉刷新"));
        while (at.y() < 40 + PullToRefresh::Threshold + 10) {
            at.ry() += 4;
            QTest::mouseMove(viewport, at);
        }
        QCOMPARE(refresh->text(), QString("松开刷新"));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QCOMPARE(refresh->text(), QString("加载中..."));
        QCOMPARE(screen->btnTag(), 0);
        QCOMPARE(table->verticalScrollBar()->value(), 0);
        settleDatabase();
        QCOMPARE(screen->pageModel(CodeRecordViewController::UnsentPage)
                     ->index(0)
                     .data(CodeRecordDayModel::RecordCountRole),
                 QVariant(stored + 1));
        QTRY_VERIFY(!refresh->isRefreshing());
        if (stored < 10)
            return;
        at = QPoint(100, 400);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        for (int step = 0; step < 6; ++step) {
            QTest::qWait(10); // the scroller moves the rows on its own frames
            at.ry() -= 40;
            QTest::mouseMove(viewport, at);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTRY_VERIFY(table->verticalScrollBar()->value() > 100);
        QCOMPARE(refresh->state(), PullToRefresh::State::Idle);
    }

private:
    // The pager rests on the page, and the title, the upload button and the page buttons name it.
    void verifyRestsOn(CodeRecordViewController *screen, CodeRecordViewController::Page page) {
        const int width = screen->scrollView()->width();
        QTRY_COMPARE(screen->scrollView()->horizontalScrollBar()->value(), page * width);
        QTRY_COMPARE(screen->btnTag(), int(page));
        const QStringList titles{"未发送记录", "已发送记录", "已处理记录"};
        QCOMPARE(screen->title(), titles.at(page));
        QCOMPARE(screen->navigationItem()->rightBarButtonItem() != nullptr,
                 page == CodeRecordViewController::UnsentPage);
        for (int other = 0; other < 3; ++other)
            QCOMPARE(screen->pageButton(CodeRecordViewController::Page(other))->property("backgroundColor"),
                     QVariant(other == page ? QColor(225, 20, 20) : QColor(255, 64, 64)));
    }

    void setToday(const QDate &date) {
        m_today = date;
        Clock::setNowFunction([date] { return QDateTime(date, QTime(12, 0)); });
    }

    void store(const QString &code, const QDate &day, const QString &userId = UserId) {
        CodeRecord record;
        record.userId = userId;
        record.barCode = code;
        record.terminalCode = Terminal;
        record.time = dayKey(day);
        QCOMPARE(m_database.InsertCodeRecord(record), 0);
    }

    static QString manyCode(int index) { return QString("9%1").arg(index, 19, 10, QChar('0')); }

    // Stores count records of the user on the day in one statement, codes in the order of manyCode().
    void storeMany(int count, const QDate &day) {
        QVERIFY(m_database.execSql(
            QString("insert into CodeRecord(userId,barCode,terminalCode,state,time) "
                    "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                    "select '%2', '9' || substr('0000000000000000000' || i, -19), '%3', 0, '%4' from n")
                .arg(count - 1)
                .arg(UserId, Terminal, dayKey(day))));
    }

    // Launches the application (its start-up purge included), signs the user in and opens the screen: at the
    // root, or pushed over a stand-in scan screen.
    CodeRecordViewController *open(bool overScan = false) {
        m_delegate = std::make_unique<AppDelegate>();
        // The loopback replies get the time a loaded machine takes (the scaled time-out is 4 s).
        LaunchedApp::launchDelegate(*m_delegate, RequestCeilingMs);
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue("userId", UserId);
        defaults.setValue("terminalCode", Terminal);
        defaults.setValue("collect_code", "CC1");
        defaults.setValue("shop_uuid", "SU1");
        defaults.setValue("master_code", "MC1");
        defaults.setValue("unique_id", 4401);
        AppState::instance().currentLatitude = 30.25;
        AppState::instance().currentLongitude = 120.16;
        auto *screen = new CodeRecordViewController;
        if (overScan)
            m_harness->showOver(screen, QStringLiteral("scan"));
        else
            m_harness->setRoot(screen);
        settleDatabase();
        return screen;
    }

    // Confirms the upload. Its result shows for a moment (1.5 s, scaled) and goes: a busy machine may run
    // past that whole moment between two looks of the test, which would find the HUD gone. From here on the
    // moments last far longer than any wait of the test, so the result is still there when it looks.
    void confirmUpload(CodeRecordViewController *screen) {
        screen->SendCodeAction();
        QVERIFY(m_harness->waitForAlert());
        QVERIFY(m_harness->pressAlertButton("确定"));
        Clock::setScale(1000.0);
    }

    std::unique_ptr<AppHarness> m_harness;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<AppDelegate> m_delegate;
    RecordingLocalNotifier m_notifier;
    DatabaseUtil m_database;
    QDate m_today;
};

QTEST_MAIN(TestCodeRecordViewController)
#include "tst_coderecordviewcontroller.moc"
