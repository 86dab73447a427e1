/*
 * Serves a demo points mall: a paged gift list for the app, a drawn picture per gift, and small
 * HTML pages for a gift, the cart, orders and addresses. Mall state lives for the whole run in a
 * function-local static MallState: a MALLSID cookie maps to a user, carts are keyed by that
 * cookie, and orders and addresses by user id. The product and tab pages bind the session to the
 * user id in their URL, while the cart, order and address posts know the user only through the
 * cookie, so one of those pages must be opened first. An order takes points from two balances, one
 * in PointsDemoData's ledger and one in DemoData, and counts them as converted.
 */
#include "MallEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"
#include "PointsDemoData.h"
#include "WebEndpoints.h"

#include "core/LegacyNumber.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRandomGenerator>
#include <QUrlQuery>

using namespace EndpointHelpers;

namespace {

// single picks the balance that pays: true charges single-product points, false the other balance.
struct Gift {
    int id;
    QString name;
    bool single;
    int points;
    QColor colour;
};

// Built once on first use; the ids are unique and name both the gift's image path and its page
// path.
const QList<Gift> &gifts() {
    static const QList<Gift> list{
        {1, QStringLiteral("保温杯 500ml"), true, 120, QColor(80, 140, 220)},
        {2, QStringLiteral("电子血压计"), false, 980, QColor(220, 90, 90)},
        {3, QStringLiteral("家用医药箱"), true, 260, QColor(90, 180, 120)},
        {4, QStringLiteral("体温计(两支装)"), true, 60, QColor(240, 160, 60)},
        {5, QStringLiteral("收银台防疫挡板"), false, 300, QColor(120, 120, 200)},
        {6, QStringLiteral("药品分装盒"), true, 45, QColor(200, 110, 180)},
        {7, QStringLiteral("门店电子秤"), false, 1500, QColor(70, 160, 170)},
        {8, QStringLiteral("雨伞(店名定制)"), true, 90, QColor(160, 120, 80)},
        {9, QStringLiteral("宣传海报一套"), true, 30, QColor(230, 80, 60)},
        {10, QStringLiteral("保鲜冷藏柜温度计"), false, 150, QColor(90, 90, 90)},
        {11, QStringLiteral("店员工作服"), true, 200, QColor(60, 120, 180)},
        {12, QStringLiteral("老花镜"), false, 80, QColor(180, 160, 60)},
    };
    return list;
}

// Linear search; nullptr for any id not in the list, including 0.
const Gift *findGift(int id) {
    for (const Gift &gift : gifts())
        if (gift.id == id)
            return &gift;
    return nullptr;
}

QString imagePath(const Gift &gift) {
    return QStringLiteral("/mt/mall/img/%1.png").arg(gift.id);
}

QString pagePath(const Gift &gift) {
    return QStringLiteral("/mt/mall/product/%1.html").arg(gift.id);
}

// Drawn once per gift at install: a light background, a rounded square in the gift's colour and a
// white circle of radius 22 + (id % 4) * 6, e.g. id 7 gives 22 + 3 * 6 = 40, so gifts differ by
// size as well as colour.
QByteArray giftPicture(const Gift &gift) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(gift.colour.lighter(170));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(gift.colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(40, 40, 120, 120), 18, 18);
    // Shapes only: the development back end runs without a GUI application, so no fonts.
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(100, 100), 22 + gift.id % 4 * 6, 22 + gift.id % 4 * 6);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG bytes are gathered in memory through the QBuffer over png.
    image.save(&buffer, "PNG");
    return png;
}

// "integralSwitch" is 1 for a single-product gift and 2 for the others.
QJsonObject giftRecord(const Gift &gift) {
    return QJsonObject{
        {QStringLiteral("exchangePoint"), gift.points},
        {QStringLiteral("product"), QJsonObject{{QStringLiteral("id"), gift.id},
                                                {QStringLiteral("productName"), gift.name},
                                                {QStringLiteral("mobileListImg"), imagePath(gift)},
                                                {QStringLiteral("mobileUrl"), pagePath(gift)},
                                                {QStringLiteral("integralSwitch"), gift.single ? 1 : 2}}}};
}

// The points a list of gifts costs, by the balance each gift is charged to.
struct GiftCost {
    int single = 0;
    int nonSingle = 0;
};

// Duplicates count each time: a cart [1, 1, 2] costs single 240 and nonSingle 980.
GiftCost costOf(const QList<int> &giftIds) {
    GiftCost cost;
    for (int id : giftIds) {
        const Gift *gift = findGift(id);
        (gift->single ? cost.single : cost.nonSingle) += gift->points;
    }
    return cost;
}

// The mall's own state for the run: carts by session cookie, orders and addresses by user.
struct Order {
    // number is the order number shown to the user, when the display time, and cost the points
    // taken from each balance when the order was placed.
    QString number;
    QString when;
    QList<int> gifts;
    GiftCost cost;
};
// Carts are keyed by session cookie, not user, so a new session starts with an empty cart, while
// orders and addresses stay with the user.
struct MallState {
    QHash<QString, qint64> sessionUser;
    QHash<QString, QList<int>> carts;
    QHash<qint64, QList<Order>> orders;
    QHash<qint64, QStringList> addresses;
};
// One instance for the process, shared by every mall handler; nothing clears it during a run.
MallState &state() {
    static MallState mall;
    return mall;
}

// The account's two available balances, as the points centre shows them: "baseDpIntegral" (single-product
// points) and "baseIntegral" (the others).
struct Balances {
    // References into the two stores, so subtracting through a Balances changes the ledger and
    // DemoData directly.
    double &single;
    double &nonSingle;
};

Balances balancesOf(DemoData &data, PointsDemoData &points, qint64 userId) {
    // data.balances[userId] inserts a zero balance for a user who has none yet.
    return {points.ledger(userId).dpBalance, data.balances[userId]};
}

QString sessionCookie(const RecordedRequest &request) {
    // Splits the Cookie header on ';', trims each part and takes what follows the 8 characters of
    // "MALLSID="; empty when the header or the cookie is missing.
    for (const QByteArray &part : request.header("cookie").split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.startsWith("MALLSID="))
            return QString::fromLatin1(trimmed.mid(8));
    }
    return {};
}

// The session of the request, made (and its cookie set on the reply) when the page brings none.
QString session(const RecordedRequest &request, qint64 userId, BackendReply *reply) {
    // A cookie unknown to sessionUser, such as one from an earlier run, is replaced by a random
    // 64-bit id in hex; the Set-Cookie is added only when a reply is given.
    QString sid = sessionCookie(request);
    if (sid.isEmpty() || !state().sessionUser.contains(sid)) {
        sid = QString::number(QRandomGenerator::global()->generate64(), 16);
        if (reply)
            reply->extraHeaders.append({"Set-Cookie", "MALLSID=" + sid.toLatin1() + "; Path=/; HttpOnly"});
    }
    // A fresh id with no user is not recorded, so the next call makes another; a known session is
    // rebound to the latest user id from the URL.
    if (userId > 0)
        state().sessionUser.insert(sid, userId);
    return sid;
}

// 0 when the cookie is missing or unknown, since QHash::value returns a default.
qint64 sessionUserId(const RecordedRequest &request) {
    return state().sessionUser.value(sessionCookie(request));
}

// 303 makes the browser follow with a GET; the given headers come first and Location last.
BackendReply redirect(const QString &location, const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
    BackendReply reply = BackendReply::raw(303, QByteArray(), "text/html");
    reply.extraHeaders = headers;
    reply.extraHeaders.append({"Location", location.toUtf8()});
    return reply;
}

// The link text the pages use as hrefs and script navigation targets,
// "integralshopclass:name:values".
QString command(const QString &name, const QString &values) {
    return QStringLiteral("integralshopclass:%1:%2").arg(name, values);
}

// Type 3 opens the cart; any other type, 4 after an order, opens the orders page.
QString tabPage(int locationType, qint64 userId) {
    return QStringLiteral("/mobile/usermanage.jsp?locationtype=%1&id=%2").arg(locationType).arg(userId);
}

// The page shows the balance its gift is charged to, and tells the app the non-single-product balance,
// which the scan screen shows as the available points.
QString scoreScript(Balances balances, bool single) {
    // 300 ms after load the page navigates to the integralshopscore command with the non-single
    // balance and a showScore call carrying the balance shown: balances single 12.5 and non-single
    // 300 on a single gift give "300.00;showScore(12.50)". The score reads "-" until then.
    const QString shown = figure(single ? balances.single : balances.nonSingle);
    return QStringLiteral("<p class='note'>我的%1: <b id='score'>-</b></p><script>"
                          "function showScore(v){document.getElementById('score').textContent=v;}"
                          "window.addEventListener('load',function(){setTimeout(function(){location.href='%2'"
                          ";},300);});</script>")
        .arg(single ? QStringLiteral("单品积分") : QStringLiteral("非单品积分"),
             command(QStringLiteral("integralshopscore"),
                     QStringLiteral("%1;showScore(%2)").arg(figure(balances.nonSingle), shown)));
}

BackendReply productPage(const RecordedRequest &request, DemoData &data, PointsDemoData &points) {
    const QUrlQuery query(request.query);
    const qint64 userId = LegacyNumber::longLongValue(query.queryItemValue(QStringLiteral("id")));
    const QString address = query.queryItemValue(QStringLiteral("url"));
    // The gift id is read from what follows "/mt/mall/product/" in the "url" parameter, the form
    // pagePath produces.
    const int giftId = LegacyNumber::intValue(address.section(QStringLiteral("/mt/mall/product/"), 1));
    const Gift *gift = findGift(giftId);
    // An unknown user or gift gets a 404 page and no session.
    if (!data.findById(userId) || !gift)
        return WebPages::page(QStringLiteral("积分商城"), QStringLiteral("<p class='note'>商品不存在</p>"),
                              404);
    QString body = QStringLiteral("<p><img src='%1' style='width:100%;border-radius:6px'></p><h1>%2</h1>"
                                  "<p>兑换积分: <b>%3</b> (%4)</p>")
                       .arg(imagePath(*gift), WebPages::escaped(gift->name))
                       .arg(gift->points)
                       .arg(gift->single ? QStringLiteral("单品积分") : QStringLiteral("非单品积分"));
    body += scoreScript(balancesOf(data, points, userId), gift->single);
    body += QStringLiteral(
                "<form method='post' action='/mobile/cart/add'><input type='hidden' name='gift' value='%1'>"
                "<button id='add' type='submit'>加入购物车</button> "
                "<a class='button' id='cart' href='%2'>去购物车</a></form>"
                "<p><a id='list' href='%3'>返回商品列表</a></p>")
                .arg(gift->id)
                .arg(command(QStringLiteral("shoppingcart"), QStringLiteral("x;2")),
                     command(QStringLiteral("shoppingcart"), QStringLiteral("x;1")));
    BackendReply reply = WebPages::page(gift->name, body);
    // Called after the page is built so its Set-Cookie lands on this reply; this binds the cookie
    // to the user for the later form posts.
    session(request, userId, &reply);
    return reply;
}

// notice carries a message passed back in the URL, such as the shortfall from
// "/mobile/order/create".
BackendReply cartPage(Balances balances, const QString &sid, const QString &notice) {
    QString body = QStringLiteral("<h1>购物车</h1>");
    if (!notice.isEmpty())
        body += QStringLiteral("<p class='note' id='notice'>%1</p>").arg(WebPages::escaped(notice));
    // An unknown session gives an empty list, shown as the empty-cart note with no order button.
    const QList<int> cart = state().carts.value(sid);
    const GiftCost cost = costOf(cart);
    if (cart.isEmpty()) {
        body += QStringLiteral("<p class='note'>购物车是空的</p>");
    } else {
        body += QStringLiteral("<table>");
        for (int id : cart) {
            const Gift *gift = findGift(id);
            body += QStringLiteral("<tr><td>%1</td><td>%2 %3</td></tr>")
                        .arg(WebPages::escaped(gift->name))
                        .arg(gift->points)
                        .arg(gift->single ? QStringLiteral("单品积分") : QStringLiteral("非单品积分"));
        }
        // The two totals are shown apart because each balance pays for its own gifts.
        body += QStringLiteral("</table><p>单品积分 %1 · 非单品积分 %2</p>"
                               "<form method='post' action='/mobile/order/create'><button id='order' "
                               "type='submit'>提交订单</button></form>")
                    .arg(cost.single)
                    .arg(cost.nonSingle);
    }
    body +=
        QStringLiteral("<p>可用单品积分 <b id='single'>%1</b> · 可用非单品积分 <b id='nonsingle'>%2</b></p>")
            .arg(figure(balances.single), figure(balances.nonSingle));
    body +=
        QStringLiteral("<p><a id='more' href='%1'>继续购物</a> · <a id='orders' href='%2'>我的订单</a></p>")
            .arg(command(QStringLiteral("shoppingcart"), QStringLiteral("x;1")),
                 command(QStringLiteral("order"), QStringLiteral("x")));
    return WebPages::page(QStringLiteral("购物车"), body);
}

// Orders are listed newest first by walking the list backwards.
BackendReply ordersPage(qint64 userId) {
    QString body = QStringLiteral("<h1>我的订单</h1>");
    const QList<Order> orders = state().orders.value(userId);
    // The empty note is still followed by an empty list and the address link.
    if (orders.isEmpty())
        body += QStringLiteral("<p class='note'>暂无订单</p>");
    body += QStringLiteral("<ul class='list'>");
    for (auto it = orders.crbegin(); it != orders.crend(); ++it) {
        QStringList names;
        for (int id : it->gifts)
            names << findGift(id)->name;
        // Only the kinds with a cost above zero are named.
        QStringList spent;
        if (it->cost.single > 0)
            spent << QStringLiteral("单品积分 %1").arg(it->cost.single);
        if (it->cost.nonSingle > 0)
            spent << QStringLiteral("非单品积分 %1").arg(it->cost.nonSingle);
        body += QStringLiteral("<li><a>%1<span class='meta'>%2</span><br><small>%3 · %4</small></a></li>")
                    .arg(WebPages::escaped(names.join(QStringLiteral("、"))),
                         spent.join(QStringLiteral(" · ")), it->number, it->when);
    }
    body += QStringLiteral("</ul><p><a id='address' href='%1'>管理收货地址</a></p>")
                .arg(command(QStringLiteral("address"), QStringLiteral("x")));
    return WebPages::page(QStringLiteral("我的订单"), body);
}

// notice tells the result of the last add; the form's hidden id is sent, but the add handler finds
// the user through the session cookie.
BackendReply addressPage(qint64 userId, const QString &notice = {}) {
    QString body = QStringLiteral("<h1>收货地址</h1>");
    if (!notice.isEmpty())
        body += QStringLiteral("<p class='note'>%1</p>").arg(WebPages::escaped(notice));
    body += QStringLiteral("<ul class='list'>");
    for (const QString &address : state().addresses.value(userId))
        body += QStringLiteral("<li><a>%1</a></li>").arg(WebPages::escaped(address));
    body += QStringLiteral(
                "</ul><form method='post' action='/mobile/address/add'>"
                "<input type='hidden' name='id' value='%1'>"
                "<input name='address' placeholder='新的收货地址'><button type='submit'>添加地址</button>"
                "</form>")
                .arg(userId);
    return WebPages::page(QStringLiteral("收货地址"), body);
}

} // namespace

// Looks the user up by the "id" field; an unknown one gets 403.
BackendReply mallAddressPage(const QMap<QString, QString> &fields, DemoData &data,
                             const RecordedRequest &request) {
    const qint64 userId = LegacyNumber::longLongValue(fields.value(QStringLiteral("id")));
    const DemoAccount *account = data.findById(userId);
    if (!account)
        return WebPages::page(QStringLiteral("收货地址"), QStringLiteral("<p class='note'>请先登录</p>"),
                              403);
    // The first visit seeds the list with the account's full address, the four parts joined; later
    // visits keep what was added.
    if (!state().addresses.contains(userId))
        state().addresses.insert(userId,
                                 {account->province + account->city + account->county + account->address});
    return addressPage(userId);
}

// points is captured by value in the handlers, so the PointsDemoData lives as long as they do;
// data is captured by reference and must outlive the back end.
void installMallEndpoints(FakeBackend &backend, DemoData &data,
                          const std::shared_ptr<PointsDemoData> &points) {
    backend.setHandler(
        QStringLiteral("/mt/api/getNew10Productmb/"),
        signedEndpoint(afterLogin({QStringLiteral("param")}), [](const RecordedRequest &request) {
            QJsonArray records;
            for (const Gift &gift : gifts())
                records.append(giftRecord(gift));
            // 12 gifts make (12 + 9) / 10 = 2 pages; page 2 holds indexes 10 and 11, and page 3
            // gives an empty slice with totalPage still 2.
            const int page = currentPage(request);
            const int pages = int((records.size() + 9) / 10);
            QJsonArray slice;
            for (int i = (page - 1) * 10; i < qMin(int(records.size()), page * 10); ++i)
                slice.append(records.at(i));
            return success(
                QJsonObject{{QStringLiteral("dataList"), slice}, {QStringLiteral("totalPage"), pages}});
        }));
    // One route per gift; each picture is rendered here once and copied into its handler.
    for (const Gift &gift : gifts()) {
        const QByteArray picture = giftPicture(gift);
        backend.setHandler(imagePath(gift), [picture](const RecordedRequest &) {
            return BackendReply::raw(200, picture, "image/png");
        });
    }
    backend.setHandler(
        QStringLiteral("/mobile/usermanage2.jsp"),
        [&data, points](const RecordedRequest &request) { return productPage(request, data, *points); });
    backend.setHandler(
        QStringLiteral("/mobile/usermanage.jsp"), [&data, points](const RecordedRequest &request) {
            const QUrlQuery query(request.query);
            const qint64 userId = LegacyNumber::longLongValue(query.queryItemValue(QStringLiteral("id")));
            if (!data.findById(userId))
                return WebPages::page(QStringLiteral("积分商城"),
                                      QStringLiteral("<p class='note'>请先登录</p>"), 403);
            // An empty reply used only to collect a Set-Cookie from session, copied onto the real
            // page below.
            BackendReply reply;
            const QString sid = session(request, userId, &reply);
            // Only locationtype "3" opens the cart; 4, any other value or none opens the orders
            // page.
            const bool cart = query.queryItemValue(QStringLiteral("locationtype")) == QLatin1String("3");
            BackendReply page = cart ? cartPage(balancesOf(data, *points, userId), sid,
                                                query.queryItemValue(QStringLiteral("notice")))
                                     : ordersPage(userId);
            page.extraHeaders.append(reply.extraHeaders);
            return page;
        });
    backend.setHandler(QStringLiteral("/mobile/cart/add"), [](const RecordedRequest &request) {
        const qint64 userId = sessionUserId(request);
        const Gift *gift = findGift(LegacyNumber::intValue(request.form.value(QStringLiteral("gift"))));
        // The user comes from the cookie and the gift from the form's "gift" field; without either
        // the post gets 403.
        if (!userId || !gift)
            return WebPages::page(QStringLiteral("购物车"),
                                  QStringLiteral("<p class='note'>请从商城进入</p>"), 403);
        // Appended under the cookie; the same gift may be added again and is charged each time.
        state().carts[sessionCookie(request)].append(gift->id);
        qInfo().noquote() << "/mobile/cart/add 303";
        return redirect(tabPage(3, userId));
    });
    backend.setHandler(QStringLiteral("/mobile/order/create"), [&data,
                                                                points](const RecordedRequest &request) {
        const qint64 userId = sessionUserId(request);
        const QString sid = sessionCookie(request);
        const QList<int> cart = state().carts.value(sid);
        // A missing user or an empty cart returns to the cart tab without placing anything.
        if (!userId || cart.isEmpty())
            return redirect(tabPage(3, userId));
        const GiftCost cost = costOf(cart);
        const Balances balances = balancesOf(data, *points, userId);
        // Each balance pays for its own gifts: points of the other kind do not make up for a shortfall.
        QString shortfall;
        // The single-product balance is checked first, so when both fall short only its message
        // shows: a cart costing 120 and 980 against balances 200 and 500 reports the non-single
        // shortfall.
        if (cost.single > balances.single)
            shortfall = QStringLiteral("单品积分不足");
        else if (cost.nonSingle > balances.nonSingle)
            shortfall = QStringLiteral("非单品积分不足");
        // The message is percent-encoded into the cart URL's notice parameter, which cartPage
        // shows.
        if (!shortfall.isEmpty())
            return redirect(
                tabPage(3, userId) +
                QStringLiteral("&notice=%1").arg(QString::fromLatin1(QUrl::toPercentEncoding(shortfall))));
        // Written through the references, so the ledger's dpBalance and DemoData's balances drop
        // at once.
        balances.single -= cost.single;
        balances.nonSingle -= cost.nonSingle;
        // What an order spends counts as exchanged, as the points of an exchange do.
        PointsLedger &ledger = points->ledger(userId);
        ledger.convertedDp += cost.single;
        ledger.converted += cost.nonSingle;
        const QDateTime now = QDateTime::currentDateTime();
        // The number is "DH" followed by the time to the second; the order keeps the cart's gift
        // ids and their cost.
        state().orders[userId].append({now.toString(QStringLiteral("'DH'yyyyMMddHHmmss")),
                                       now.toString(QStringLiteral("yyyy-MM-dd HH:mm")), cart, cost});
        // Only the cart is removed; the session stays bound to the user.
        state().carts.remove(sid);
        qInfo().noquote() << "/mobile/order/create 303";
        // Redirects to the orders tab, where the new order is listed first.
        return redirect(tabPage(4, userId));
    });
    backend.setHandler(QStringLiteral("/mobile/address/add"), [&data](const RecordedRequest &request) {
        const qint64 userId = sessionUserId(request);
        // The address is trimmed before the empty check, so spaces alone count as empty.
        const QString address = request.form.value(QStringLiteral("address")).trimmed();
        if (!userId || !data.findById(userId))
            return WebPages::page(QStringLiteral("收货地址"),
                                  QStringLiteral("<p class='note'>请从商城进入</p>"), 403);
        if (address.isEmpty())
            return addressPage(userId, QStringLiteral("请填写地址"));
        // Stored cut to its first 200 characters and appended after the existing addresses.
        state().addresses[userId].append(address.left(200));
        return addressPage(userId, QStringLiteral("地址已添加"));
    });
}
