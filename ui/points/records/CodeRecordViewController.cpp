/*
 * Shows scan records in three side-by-side pages of a horizontal pager. The unsent and sent pages
 * are read from the local database on its worker thread. The processed page is fetched from
 * "/mt/r" and parsed on a thread-pool thread. Page buttons, pager scrolling and pull-to-refresh
 * all lead to selectPage, which recolours the buttons, swaps the upload item, scrolls the pager
 * and reloads the chosen page. m_pages holds each page's model, table, empty image and button,
 * indexed by Page, and m_btnTag holds the selected page, which layoutPages uses to keep the scroll
 * offset on it. Uploading reads every unsent record, asks for confirmation, sends them in one
 * request and then reloads both local pages.
 */
#include "CodeRecordViewController.h"

#include "CodeRecordCell.h"
#include "CodeRecordTable.h"
#include "app/AppDelegate.h"
#include "app/ScanUploadService.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "net/BaseEngine.h"
#include "net/RequestEnvelope.h"
#include "net/SignHeader.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/PagerMouseInput.h"
#include "platform/input/PullToRefresh.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/PhoneWindow.h"
#include "store/DatabaseWorker.h"

#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QJsonDocument>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Heights in pixels of the page button strip, the fading banner and the points label above the
// processed table.
constexpr int PageButtonHeight = 40;
constexpr int BannerHeight = 50;
constexpr int IntegralLabelHeight = 50;
// Durations in milliseconds, passed through Clock::scaled; where that gives zero, the pager jumps
// without animation and the banner is removed at once.
constexpr int PagerAnimationMs = 300;
constexpr int BannerFadeMs = 1500;
constexpr int RefreshEndMs = 1500;
// Seconds the success or failure HUD stays after an upload.
constexpr double ResultHudSeconds = 1.5;
// The records of each day read with its count, more than a screen shows; the rest as the rows come in sight.
constexpr int FirstRecordsOfDay = 100;

// The unsent button's first colour; after any selection the chosen page's button is
// SelectedButtonColor and the others are ButtonColor.
const QColor LoadButtonColor(255, 20, 20);
const QColor SelectedButtonColor(225, 20, 20);
const QColor ButtonColor(255, 64, 64);
const QColor Orange(255, 127, 0);

// Title and button text of each page, indexed by Page.
const QString PageTitles[3] = {QStringLiteral("未发送记录"), QStringLiteral("已发送记录"),
                               QStringLiteral("已处理记录")};

// The stored session value as text, used for the database filters and the upload's user id.
QString session(const char *key) {
    return UserDefaults::standard().stringForKey(QLatin1String(key));
}

// A session value for a request, as stored (a number stays a number); an empty text when the key is missing.
QJsonValue sessionValue(const char *key) {
    // An invalid or null variant would become a JSON null, so the request gets an empty string
    // instead.
    const QVariant value = UserDefaults::standard().value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    return QJsonValue::fromVariant(value);
}

// Sets the look through a style sheet and also keeps the colour in a dynamic backgroundColor
// property.
void colourButton(QPushButton *button, const QColor &colour) {
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; "
                                         "font-size: 16px; }")
                              .arg(colour.name()));
    button->setProperty("backgroundColor", colour);
}

QString integralText(const QString &value) {
    return QStringLiteral("可用积分:  %1").arg(value);
}

// The ASCII digits at `at`, at least `fewest` and at most `most` of them, as a number; -1 when there are
// fewer. `at` moves past them.
int readNumber(QStringView text, qsizetype &at, int fewest, int most) {
    int value = 0;
    int digits = 0;
    // Stops at the first non-digit, at the end of the text, or after `most` digits. For example,
    // on "2024-5" with fewest 4 and most 4 it reads 2024 and leaves `at` on the '-'.
    while (digits < most && at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        value = value * 10 + (text[at].unicode() - u'0');
        ++digits;
        ++at;
    }
    return digits >= fewest ? value : -1;
}

// Consumes one expected separator; on false `at` is left unchanged, and the chain of reads in
// TurnDate stops there.
bool skip(QStringView text, qsizetype &at, char16_t separator) {
    if (at >= text.size() || text[at] != separator)
        return false;
    ++at;
    return true;
}

// Day keys that have records, newest first.
QList<CodeRecordDayModel::Day> newestFirst(QList<CodeRecordDayModel::Day> days) {
    // The keys are zero-padded "yyyy-MM-dd", so comparing them as text orders them by day.
    std::sort(days.begin(), days.end(), [](const auto &a, const auto &b) { return a.key > b.key; });
    return days;
}
} // namespace

CodeRecordViewController::CodeRecordViewController(QWidget *parent)
    : ViewController(parent) {}

// The gesture grab registers a recognizer that only an ungrab gives back.
CodeRecordViewController::~CodeRecordViewController() {
    // m_scrollView is null when the view never loaded, and then there is no gesture to give back.
    if (m_scrollView)
        QScroller::ungrabGesture(m_scrollView->viewport());
}

// Seven distinct keys: index 0 is today and index 6 is six days back. addDays carries across month
// and year ends. reloadFromDatabase and processedReply keep only the days among these keys.
QStringList CodeRecordViewController::GetLastSevenDay() {
    // By calendar day: a day with a clock change is not 86,400 seconds long.
    const QDate today = Clock::now().toLocalTime().date();
    QStringList keys;
    for (int back = 0; back < 7; ++back)
        keys << today.addDays(-back).toString(QStringLiteral("yyyy-MM-dd"));
    return keys;
}

// Read by hand: a reply may hold 100 000 records, and a date-time parser per record costs more than the
// rest of filling the page. The day comes from the date part alone: a time the local zone skips (the hour
// the clocks go forward) is still a time of that day.
QString CodeRecordViewController::TurnDate(const QString &time) {
    const QStringView text(time);
    qsizetype at = 0;
    // The year as four digits, possibly negative ("-0001" is 2 BC, as the calendar counts).
    const bool negative = text.startsWith(u'-');
    if (negative)
        ++at;
    // Exactly four digits: a longer year reads as four digits and then fails the separator check
    // that follows.
    const int year = readNumber(text, at, 4, 4);
    // Each field is read only if the one before it succeeded and its separator follows. A -1
    // carries down to `second`, so one test below catches a break anywhere in the chain.
    const bool rest = year >= 0 && skip(text, at, u'-');
    const int month = rest ? readNumber(text, at, 1, 2) : -1;
    const int day = month >= 0 && skip(text, at, u'-') ? readNumber(text, at, 1, 2) : -1;
    const int hour = day >= 0 && skip(text, at, u' ') ? readNumber(text, at, 1, 2) : -1;
    const int minute = hour >= 0 && skip(text, at, u':') ? readNumber(text, at, 1, 2) : -1;
    const int second = minute >= 0 && skip(text, at, u':') ? readNumber(text, at, 1, 2) : -1;
    // Any trailing text, such as fractional seconds or a zone, rejects the whole string, because
    // `at` must end at the text's size.
    if (second < 0 || at != text.size() || hour > 23 || minute > 59 || second > 59)
        return {};
    // Catches month 0 or 13, day 0, a day past the month's end and 29 February outside a leap
    // year; the time fields were range-checked just above.
    if (!QDate::isValid(negative ? -year : year, month, day))
        return {};
    // The year is copied as written, sign included, and month and day are padded to two digits.
    // For example, month 3 and day 7 become "-03-07".
    QString key = text.first(negative ? 5 : 4).toString();
    key += QStringLiteral("-%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    return key;
}

// Page must be 0, 1 or 2: m_pages has three entries, and these accessors index it without a check.
CodeRecordDayModel *CodeRecordViewController::pageModel(Page page) const {
    return m_pages[page].model;
}

CodeRecordTable *CodeRecordViewController::tableView(Page page) const {
    return m_pages[page].table;
}

QLabel *CodeRecordViewController::emptyImage(Page page) const {
    return m_pages[page].emptyImage;
}

QPushButton *CodeRecordViewController::pageButton(Page page) const {
    return m_pages[page].button;
}

void CodeRecordViewController::viewDidLoad() {
    installStandardBackButton();
    // Before the first page selection the unsent page shows, with its title and upload button.
    setTitle(PageTitles[UnsentPage]);
    auto *upload = new BarButtonItem(QStringLiteral("上传条码"));
    connect(upload, &BarButtonItem::triggered, this, &CodeRecordViewController::SendCodeAction);
    navigationItem()->setRightBarButtonItem(upload);

    // Models come first: initdata's read delivers into the unsent model, and makeTable hands each
    // model to its table.
    for (auto &page : m_pages)
        page.model = new CodeRecordDayModel(this);
    // The unsent read starts before any widget exists. Its result arrives later, and
    // placeEmptyImage skips a page whose image is not made yet.
    initdata();
    initview();
}

void CodeRecordViewController::viewWillDisappear(bool) {
    // Dismisses any loading or upload HUD so it does not outlive this screen.
    ProgressHUD::dismiss();
}

void CodeRecordViewController::initdata() {
    // State 0 selects unsent records in the database queries; state 1 selects sent ones.
    reloadFromDatabase(UnsentPage, 0);
}

void CodeRecordViewController::initview() {
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    m_bottomView = new QWidget(this);
    m_bottomView->setObjectName(QStringLiteral("bottomView"));
    // Button index equals Page, so actions[page] pairs each button with its selector.
    const std::array<void (CodeRecordViewController::*)(), 3> actions{
        &CodeRecordViewController::UnSendCodeAction, &CodeRecordViewController::IsSendCodeAction,
        &CodeRecordViewController::WebCodeAction};
    for (int page = 0; page < 3; ++page) {
        auto *button = new QPushButton(PageTitles[page], m_bottomView);
        button->setFocusPolicy(Qt::NoFocus);
        // Only the unsent button starts in LoadButtonColor; the first selectPage recolours all
        // three.
        colourButton(button, page == UnsentPage ? LoadButtonColor : ButtonColor);
        connect(button, &QPushButton::clicked, this, actions[page]);
        m_pages[page].button = button;
    }

    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable, because layoutPages sizes the content to three page widths itself.
    m_scrollView->setWidgetResizable(false);
    m_pagerContent = new QWidget;
    m_scrollView->setWidget(m_pagerContent);
    // Touch flicks pan the pager. Overshoot is off on both axes, so it cannot be dragged past the
    // first or last page.
    QScroller::grabGesture(m_scrollView->viewport(), QScroller::TouchGesture);
    QScroller *scroller = QScroller::scroller(m_scrollView->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
    // A flick is over when the scroller goes inactive, and the page it rests on is then selected.
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state == QScroller::Inactive)
            scrollViewDidEndDecelerating();
    });

    // Each tag is kept as a "tag" property on its table.
    makeTable(UnsentPage, m_pagerContent, 1001);
    makeTable(SentPage, m_pagerContent, 1002);
    // The processed page is a container, with the points label on top and the table beneath it,
    // both placed by layoutPages.
    m_reContainer = new QWidget(m_pagerContent);
    // Shows 0.0 until a successful "/mt/r" reply sets the points.
    m_reIntegralLabel = new QLabel(integralText(QStringLiteral("0.0")), m_reContainer);
    m_reIntegralLabel->setObjectName(QStringLiteral("reIntegralLabel"));
    m_reIntegralLabel->setTextFormat(Qt::PlainText);
    m_reIntegralLabel->setAlignment(Qt::AlignCenter);
    m_reIntegralLabel->setStyleSheet(
        QStringLiteral("background-color: %1; color: white; font-size: 16px;").arg(Orange.name()));
    makeTable(ProcessedPage, m_reContainer, 1003);

    // Each empty image is a child of its table, so it scrolls with its page. All start hidden
    // until a reload finds no day.
    for (int page = 0; page < 3; ++page) {
        auto *image = new QLabel(m_pages[page].table);
        image->setPixmap(QPixmap(QStringLiteral(":/images/no_result.png")));
        image->setScaledContents(true);
        image->hide();
        m_pages[page].emptyImage = image;
    }

    // Pull-to-refresh exists on the unsent table only.
    m_refreshControl = new PullToRefresh(m_pages[UnsentPage].table);
    m_refreshControl->setTintColor(Qt::white);
    m_refreshControl->setBackgroundColor(QColor(91, 91, 91));
    connect(m_refreshControl, &PullToRefresh::refresh, this, &CodeRecordViewController::startRefresh);

    // A mouse drags and wheels the pager as a finger does; it comes to rest on a page, which is selected.
    auto *mouse = new PagerMouseInput(m_scrollView);
    // Snaps in the same scaled time as a button-driven page scroll.
    mouse->setSnapDurationMs(Clock::scaled(PagerAnimationMs));
    // A user drag stops a running page animation, so the two do not both set the scroll bar.
    connect(mouse, &PagerMouseInput::movedByUser, this, [this] {
        if (m_pagerAnimation)
            m_pagerAnimation->stop();
    });
    connect(mouse, &PagerMouseInput::cameToRest, this,
            &CodeRecordViewController::scrollViewDidEndDecelerating);

    // The banner is made last so it sits above the pager; layoutPages then places everything for
    // the current size.
    makeBanner();
    layoutPages();
}

CodeRecordTable *CodeRecordViewController::makeTable(Page page, QWidget *parent, int tag) {
    static const char *names[3] = {"unTableView", "isTableView", "reTableView"};
    static const CodeRecordCell::Style styles[3] = {
        CodeRecordCell::Style::Unsent, CodeRecordCell::Style::Sent, CodeRecordCell::Style::Processed};
    auto *table = new CodeRecordTable(m_pages[page].model, styles[page], parent);
    table->setObjectName(QLatin1String(names[page]));
    table->setProperty("tag", tag);
    table->viewport()->setAutoFillBackground(false);
    // The processed page gets no recordsWanted connection, so its table never reads more rows from
    // the database.
    if (page != ProcessedPage)
        connect(m_pages[page].model, &CodeRecordDayModel::recordsWanted, this,
                [this, page](int generation, int section, int from, int to) {
                    readMoreRecords(page, generation, section, from, to);
                });
    connect(table, &CodeRecordTable::headerTapped, this,
            [this, page](int section) { headerClicked(page, section); });
    m_pages[page].table = table;
    return table;
}

// The banner fades out over the scaled BannerFadeMs and then deletes itself. m_alertLabel is a
// QPointer, so it reads null afterwards and layoutPages stops placing it.
void CodeRecordViewController::makeBanner() {
    m_alertLabel = new QLabel(QStringLiteral("系统默认删除近7天的扫码记录"), this);
    m_alertLabel->setObjectName(QStringLiteral("alertLabel"));
    m_alertLabel->setTextFormat(Qt::PlainText);
    m_alertLabel->setAlignment(Qt::AlignCenter);
    m_alertLabel->setStyleSheet(
        QStringLiteral("background-color: %1; color: white; font-size: 16px;").arg(Orange.name()));
    m_alertLabel->raise();

    const int duration = Clock::scaled(BannerFadeMs);
    // With no time to fade, the label goes straight away and no animation is made.
    if (duration == 0) {
        m_alertLabel->deleteLater();
        return;
    }
    auto *fade = new QGraphicsOpacityEffect(m_alertLabel);
    m_alertLabel->setGraphicsEffect(fade);
    // Parented to the label, so the animation is destroyed along with it.
    auto *animation = new QPropertyAnimation(fade, "opacity", m_alertLabel);
    animation->setDuration(duration);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, m_alertLabel.data(), &QObject::deleteLater);
    animation->start();
}

void CodeRecordViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    // layoutPages needs the widgets initview makes, so a resize before the view loads is ignored
    // here.
    if (isViewLoaded() && m_scrollView)
        layoutPages();
}

// Lays the pages side by side in content three widths wide, so page n starts at x = n·w. At width
// 360, for example, the sent table sits at 360 and the processed container at 720.
void CodeRecordViewController::layoutPages() {
    const int w = width();
    const int h = height();
    // The button strip takes the bottom 40 pixels. The max keeps a view shorter than that at page
    // height 0 rather than a negative height.
    const int pageHeight = std::max(0, h - PageButtonHeight);

    m_bottomView->setGeometry(0, pageHeight, w, PageButtonHeight);
    for (int page = 0; page < 3; ++page)
        m_pages[page].button->setGeometry(page * w / 3, 0, w / 3, PageButtonHeight);

    m_scrollView->setGeometry(0, 0, w, pageHeight);
    m_pagerContent->resize(3 * w, pageHeight);
    m_pages[UnsentPage].table->setGeometry(0, 0, w, pageHeight);
    m_pages[SentPage].table->setGeometry(w, 0, w, pageHeight);
    m_reContainer->setGeometry(2 * w, 0, w, pageHeight);
    m_reIntegralLabel->setGeometry(0, 0, w, IntegralLabelHeight);
    m_pages[ProcessedPage].table->setGeometry(0, IntegralLabelHeight, w, pageHeight - IntegralLabelHeight);

    // Placed by the height of the phone's screen, not of this view (which lies under the navigation bar).
    const int screenHeight = PhoneWindow::Height;
    // The 75×90 image is centred horizontally. The processed page's image sits 50 pixels higher,
    // the height of the points label above its table.
    const QPoint emptyAt(w / 2 - 37, screenHeight / 2 - 90);
    m_pages[UnsentPage].emptyImage->setGeometry(QRect(emptyAt, QSize(75, 90)));
    m_pages[SentPage].emptyImage->setGeometry(QRect(emptyAt, QSize(75, 90)));
    m_pages[ProcessedPage].emptyImage->setGeometry(
        QRect(QPoint(w / 2 - 37, screenHeight / 2 - 140), QSize(75, 90)));

    // Snap points at each page's left edge, so a touch flick ends on a page.
    QScroller::scroller(m_scrollView->viewport())->setSnapPositionsX({0.0, qreal(w), qreal(2 * w)});
    // While an animation runs it owns the offset. Otherwise the offset is reset to the selected
    // page, which keeps it aligned after a width change.
    if (!m_pagerAnimation)
        m_scrollView->horizontalScrollBar()->setValue(m_btnTag * w);

    if (m_alertLabel) {
        m_alertLabel->setGeometry(0, 0, w, BannerHeight);
        m_alertLabel->raise();
    }
}

void CodeRecordViewController::UnSendCodeAction() {
    selectPage(UnsentPage);
}

void CodeRecordViewController::IsSendCodeAction() {
    selectPage(SentPage);
}

void CodeRecordViewController::WebCodeAction() {
    selectPage(ProcessedPage);
}

void CodeRecordViewController::selectPage(Page page) {
    // Ensures the widgets exist when a selector is called before the view is shown.
    loadViewIfNeeded();
    // A new upload item is made each time the unsent page is chosen; the other pages have none.
    if (page == UnsentPage) {
        auto *upload = new BarButtonItem(QStringLiteral("上传条码"));
        connect(upload, &BarButtonItem::triggered, this, &CodeRecordViewController::SendCodeAction);
        navigationItem()->setRightBarButtonItem(upload);
    } else {
        navigationItem()->setRightBarButtonItem(nullptr);
    }
    // A HUD is dismissed unless the processed page is chosen, whose request shows its own loading
    // HUD.
    if (page != ProcessedPage)
        ProgressHUD::dismiss();

    // Set before scrolling, so that when the pager comes to rest here,
    // scrollViewDidEndDecelerating sees the page as already selected and does not select it again.
    m_btnTag = page;
    for (int other = 0; other < 3; ++other) {
        colourButton(m_pages[other].button, other == page ? SelectedButtonColor : ButtonColor);
        // The keys go with the page: a list that has them hands them to the list now shown.
        if (other != page && m_pages[other].table->hasFocus())
            m_pages[page].table->setFocus(Qt::OtherFocusReason);
    }
    setTitle(PageTitles[page]);

    // The processed page is reached without animation.
    scrollToPage(page, page != ProcessedPage);

    switch (page) {
    case UnsentPage:
        UnTableViewData();
        break;
    case SentPage:
        IsTableViewData();
        break;
    case ProcessedPage:
        requestProcessedRecords();
        break;
    }
}

void CodeRecordViewController::scrollToPage(Page page, bool animated) {
    QScrollBar *bar = m_scrollView->horizontalScrollBar();
    // The scroll area's width is the page width, matching the snap points set in layoutPages.
    const int target = page * m_scrollView->width();
    // The QPointer clears itself once a stopped animation deletes itself.
    if (m_pagerAnimation)
        m_pagerAnimation->stop();
    const int duration = animated ? Clock::scaled(PagerAnimationMs) : 0;
    if (duration == 0) {
        bar->setValue(target);
        return;
    }
    // Eases from the current offset, so a selection made mid-scroll continues from where the pager
    // is.
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(duration);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    m_pagerAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Maps the resting offset to the nearest page: floor((offset − w/2)/w) + 1. At w = 360, offset 200
// gives floor(20/360) + 1 = 1, and offset 170 gives floor(−10/360) + 1 = 0.
void CodeRecordViewController::scrollViewDidEndDecelerating() {
    const int width = m_scrollView->width();
    if (width <= 0)
        return;
    const double offset = m_scrollView->horizontalScrollBar()->value();
    const int page = int(std::floor((offset - width / 2.0) / width)) + 1;
    // Nothing happens when the pager rests on the page already selected or outside the three
    // pages.
    if (page == m_btnTag || page < UnsentPage || page > ProcessedPage)
        return;
    selectPage(Page(page));
}

void CodeRecordViewController::UnTableViewData() {
    reloadFromDatabase(UnsentPage, 0);
}

void CodeRecordViewController::IsTableViewData() {
    reloadFromDatabase(SentPage, 1);
}

// Counts the records of each of the seven days and reads the first of them on the database thread; the
// page shows them when they come.
void CodeRecordViewController::reloadFromDatabase(Page page, int state) {
    // Session values and keys are copied into the lambda, which runs on the database thread.
    const QString userId = session("userId");
    const QString terminalCode = session("terminalCode");
    const QStringList keys = GetLastSevenDay();
    auto read = DatabaseWorker::shared().run([=](DatabaseUtil &database) {
        const QList<int> counts = database.CountCodeRecordWithTime(keys, state, userId, terminalCode);
        QList<CodeRecordDayModel::Day> days;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Days without records are left out and get no section.
            if (counts.value(i) <= 0)
                continue;
            CodeRecordDayModel::Day day;
            day.key = keys.at(i);
            day.records =
                database.SearchCodeRecordWithTime(day.key, state, userId, terminalCode, 0, FirstRecordsOfDay);
            // stored never falls below the number of rows actually read, even if the count query
            // returned fewer.
            day.stored = std::max(counts.at(i), int(day.records.size()));
            days.append(day);
        }
        return days;
    });
    DatabaseWorker::then(read, this, [this, page](const QList<CodeRecordDayModel::Day> &days) {
        // The model is replaced on the GUI thread; pageReloaded then reports that the page matches
        // the database.
        m_pages[page].model->setDays(newestFirst(days));
        placeEmptyImage(page);
        emit pageReloaded(page);
    });
}

void CodeRecordViewController::readMoreRecords(Page page, int generation, int section, int from, int to) {
    // value() gives an empty key for a section the model no longer has.
    const QString key = m_pages[page].model->days().value(section).key;
    // Any page other than unsent reads state 1; only the unsent and sent tables connect to this
    // method.
    const int state = page == UnsentPage ? 0 : 1;
    const QString userId = session("userId");
    const QString terminalCode = session("terminalCode");
    auto read = DatabaseWorker::shared().run([=](DatabaseUtil &database) {
        // to − from is the row count: from 100 and to 150 read 50 rows starting at offset 100.
        return database.SearchCodeRecordWithTime(key, state, userId, terminalCode, from, to - from);
    });
    DatabaseWorker::then(read, this,
                         [this, page, generation, section, from, to](const QList<CodeRecord> &records) {
                             m_pages[page].model->appendRecords(generation, section, from, to, records);
                         });
}

void CodeRecordViewController::placeEmptyImage(Page page) {
    // The image shows only when the page has no day sections; it is null before initview.
    if (QLabel *image = m_pages[page].emptyImage)
        image->setVisible(m_pages[page].model->sectionCount() == 0);
}

// Each wrapper forwards to headerClicked with its page, which the tables also reach directly
// through makeTable's connection.
void CodeRecordViewController::UnHeaderClick(int section) {
    headerClicked(UnsentPage, section);
}

void CodeRecordViewController::IsHeaderClick(int section) {
    headerClicked(SentPage, section);
}

void CodeRecordViewController::ReHeaderClick(int section) {
    headerClicked(ProcessedPage, section);
}

void CodeRecordViewController::headerClicked(Page page, int section) {
    m_pages[page].model->toggleSection(section);
}

// Reselects the unsent page, which reloads it, and ends the spinner after the scaled RefreshEndMs,
// independent of when the read finishes.
void CodeRecordViewController::startRefresh() {
    UnSendCodeAction();
    QTimer::singleShot(Clock::scaled(RefreshEndMs), this, &CodeRecordViewController::LoadData);
}

void CodeRecordViewController::LoadData() {
    m_refreshControl->endRefreshing();
    // Repaints the unsent table once the spinner is gone.
    m_pages[UnsentPage].table->viewport()->update();
}

void CodeRecordViewController::requestProcessedRecords() {
    BaseEngine *engine = AppDelegate::sharedEngine();
    // Without the shared engine, no HUD appears and nothing is requested.
    if (!engine)
        return;
    ProgressHUD::show(QStringLiteral("正在加载..."));
    // The body holds only the user id, kept as a number if it was stored as one.
    const QJsonObject fields{{QStringLiteral("userId"), sessionValue("userId")}};
    const QVariantMap form = RequestEnvelope::formFields(fields);
    const QString header = SignHeader::withLoginSuccess();
    auto failed = [](const NetworkError &) { ProgressHUD::dismiss(); };
    // Without form fields or a signed header, the fields go out through postEncrypted, signed as
    // LoginSuccess, with the same failure handler.
    if (form.isEmpty() || header.isNull()) {
        engine->postEncrypted(QStringLiteral("/mt/r"), fields, BaseEngine::SignVariant::LoginSuccess, this,
                              {}, failed);
        return;
    }
    // The reply comes as text and is read on a worker thread: it may list 100,000 records.
    engine->postSomethingToAES(
        QStringLiteral("/mt/r"), form, header, this,
        [this](const QJsonValue &reply) { readProcessedRecords(reply.toString()); }, failed,
        BaseEngine::ReplyForm::Text);
}

// The reply's records of the last seven days, each put under its day, newest day first.
CodeRecordViewController::ProcessedReply CodeRecordViewController::processedReply(const QString &text,
                                                                                  const QStringList &keys) {
    ProcessedReply read;
    // Unparsable text gives an empty object, whose result is not "success", so success stays
    // false.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    if (object.value(QStringLiteral("result")).toString() != QStringLiteral("success"))
        return read;
    read.success = true;
    const QJsonObject obj = object.value(QStringLiteral("obj")).toObject();
    // codes is kept whole for the dispose array, including records outside the seven days.
    read.codes = obj.value(QStringLiteral("codes")).toArray();
    read.integral = CodeRecordCell::jsonText(obj.value(QStringLiteral("integral")));
    QHash<QString, QList<QJsonObject>> byDay;
    for (const QJsonValue &entry : std::as_const(read.codes)) {
        if (!entry.isObject())
            continue;
        const QJsonObject record = entry.toObject();
        // A time TurnDate cannot read gives an empty key, which is not among the seven keys, so
        // that record is dropped.
        const QString key = TurnDate(record.value(QStringLiteral("time")).toString());
        if (keys.contains(key))
            byDay[key].append(record);
    }
    // Walks the keys rather than the hash, since QHash order is unspecified.
    for (const QString &key : keys) {
        if (byDay.contains(key))
            read.days.append(CodeRecordDayModel::Day{key, {}, byDay.value(key)});
    }
    read.days = newestFirst(read.days);
    return read;
}

// Parses off the GUI thread. processedReply is static, and QtConcurrent::run passes it copies of
// the text and the keys, so the worker touches no member.
void CodeRecordViewController::readProcessedRecords(const QString &text) {
    auto *reading = new QFutureWatcher<ProcessedReply>(this);
    connect(reading, &QFutureWatcher<ProcessedReply>::finished, this, [this, reading] {
        // deleteLater takes effect after this slot returns, so reading the result below is still
        // valid.
        reading->deleteLater();
        const ProcessedReply read = reading->result();
        // A non-success reply dismisses the HUD and leaves the page's old contents.
        if (!read.success) {
            ProgressHUD::dismiss();
            return;
        }
        m_disposeArray = read.codes;
        m_reIntegralLabel->setText(integralText(read.integral));
        m_pages[ProcessedPage].model->setDays(read.days);
        placeEmptyImage(ProcessedPage);
        ProgressHUD::dismiss();
    });
    // The seven keys are taken when the reply arrives, not when the request was sent.
    reading->setFuture(QtConcurrent::run(&CodeRecordViewController::processedReply, text, GetLastSevenDay()));
}

// Reads every unsent record on the database thread and asks before uploading. m_unSendArray keeps
// the list that was read, and that list is the one uploaded.
void CodeRecordViewController::SendCodeAction() {
    const QString userId = session("userId");
    const QString terminalCode = session("terminalCode");
    auto read = DatabaseWorker::shared().run(
        [=](DatabaseUtil &database) { return database.SearchCodeRecord(0, userId, terminalCode); });
    DatabaseWorker::then(read, this, [this](const QList<CodeRecord> &records) {
        m_unSendArray = records;
        if (m_unSendArray.isEmpty()) {
            (new AlertView(QStringLiteral("提示"), QStringLiteral("没有未上传的条码记录 "),
                           QStringLiteral("确定")))
                ->show();
            return;
        }
        auto *confirm = new AlertView(QStringLiteral("确定上传所有记录"), QString(), QStringLiteral("取消"),
                                      {QStringLiteral("确定")});
        confirm->setCallback(
            [this](AlertView *, int buttonIndex) {
                // buttonIndex 1 is taken as the confirm button.
                if (buttonIndex == 1)
                    uploadUnsentRecords();
            },
            this);
        confirm->show();
    });
}

// Every field of the upload but "codes", which the upload service adds from the records.
QJsonObject CodeRecordViewController::uploadSessionFields() const {
    QJsonObject fields;
    for (const char *key :
         {"collect_code", "terminalCode", "shop_uuid", "master_code", "unique_id", "userId"})
        fields.insert(QLatin1String(key), sessionValue(key));
    // %f writes six decimal places, and the coordinates are sent as text.
    fields.insert(QStringLiteral("storeLatitude"),
                  QString::asprintf("%f", AppState::instance().currentLatitude));
    fields.insert(QStringLiteral("storeLongitude"),
                  QString::asprintf("%f", AppState::instance().currentLongitude));
    return fields;
}

void CodeRecordViewController::uploadUnsentRecords() {
    // Without the app delegate or its upload service, nothing is sent and no HUD appears.
    AppDelegate *delegate = AppDelegate::instance();
    if (!delegate || !delegate->scanUploadService())
        return;
    ProgressHUD::show(QStringLiteral("上传中"));
    delegate->scanUploadService()->uploadRecords(
        QStringLiteral("/mt/s/"), m_unSendArray, uploadSessionFields(), session("userId"), this,
        [this](const QJsonValue &reply) {
            // Only a "success" result counts; any other reply shows the failure HUD.
            if (reply.toObject().value(QStringLiteral("result")).toString() != QStringLiteral("success")) {
                ProgressHUD::dismissWithError(QStringLiteral("上传失败!"), ResultHudSeconds);
                return;
            }
            ProgressHUD::dismissWithSuccess(QStringLiteral("上传成功!"), ResultHudSeconds);
            // Both local pages reload from the database after a successful upload.
            UnTableViewData();
            IsTableViewData();
        },
        [](const NetworkError &) {
            ProgressHUD::dismissWithError(QStringLiteral("网络连接超时,请重新上传!"), ResultHudSeconds);
        });
}
