/*
 * Builds and holds the points programme's demo state. The constructor fills a fixed rules
 * catalogue. Per-account ledgers and per-headquarters store lists are seeded the first time they
 * are asked for and are then returned by reference, so callers change them in place. Seeded
 * amounts are derived from the user id or the store index, and seeded times are laid out backwards
 * from Clock::now(). Exchange logs and collections turn into the JSON records the endpoints serve,
 * and the static page helpers cut such arrays into pages.
 */
#include "PointsDemoData.h"

#include "EndpointHelpers.h"

#include "core/Clock.h"

#include <algorithm>

namespace {
QString stamp(const QDateTime &time) {
    // Times are shown in local time to the second, the same format that requestTime parses.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

QJsonObject ExchangeLog::record(double rate) const {
    // The review text is indexed by state, and a state outside 0 to 4 gets an empty text from
    // value().
    static const QStringList wxStates{QStringLiteral("等待审核"), QStringLiteral("待确认收款"),
                                      QStringLiteral("请联系客服"), QStringLiteral("积分已退回"),
                                      QStringLiteral("已到账")};
    const QString content = QStringLiteral("兑换时间：%1,订单编号：%2,兑换积分：%3")
                                .arg(stamp(time), orderCode, QString::number(points, 'f', 0));
    // cash is points times the rate with two decimals, so 300 points at 0.01 give "3.00"; cashId
    // is the id with a leading C, so id 7 gives "C7".
    return QJsonObject{
        {QStringLiteral("id"), QString::number(id)},
        {QStringLiteral("cashId"), QStringLiteral("C%1").arg(id)},
        {QStringLiteral("orderCode"), orderCode},
        {QStringLiteral("freezeAll"), QString::number(points, 'f', 0)},
        {QStringLiteral("logContent"), content},
        {QStringLiteral("cash"), QString::number(points * rate, 'f', 2)},
        {QStringLiteral("dftof"), QString::number(rate)},
        {QStringLiteral("state"), QString::number(state)},
        {QStringLiteral("wxState"), wxStates.value(state)},
    };
}

QJsonObject Collection::record() const {
    return QJsonObject{
        {QStringLiteral("shopName"), store},
        {QStringLiteral("masterShopName"), headquarters},
        {QStringLiteral("dpIntegral"), QString::number(pointsDp, 'f', 2)},
        {QStringLiteral("integral"), QString::number(points, 'f', 2)},
        {QStringLiteral("operatorName"), operatorName},
        {QStringLiteral("operatorTimeMbile"), stamp(time)},
    };
}

QList<ChainStore> &PointsDemoData::chainStores(const QString &headquartersUniqueId,
                                               const QString &headquartersName) {
    // A headquarters is seeded only once, and later calls return the same list with any changes
    // made to it.
    auto found = m_chainStores.find(headquartersUniqueId);
    if (found != m_chainStores.end())
        return *found;
    QList<ChainStore> &stores = m_chainStores[headquartersUniqueId];
    const QStringList streets{
        QStringLiteral("庆春路"),   QStringLiteral("凤起路"), QStringLiteral("中山北路"),
        QStringLiteral("体育场路"), QStringLiteral("文一路"), QStringLiteral("莫干山路"),
        QStringLiteral("秋涛路"),   QStringLiteral("钱江路"), QStringLiteral("滨盛路"),
        QStringLiteral("古墩路"),   QStringLiteral("丰潭路")};
    // Twenty-two stores cycle through the eleven streets, and each street's stores are numbered
    // from 1. Index 3 gets the fourth street with number 1, and index 14 gets that street with
    // number 2.
    for (int index = 0; index < 22; ++index) {
        ChainStore store;
        store.name = QStringLiteral("康宁医药连锁%1%2店")
                         .arg(streets.at(index % streets.size()))
                         .arg(index / streets.size() + 1);
        if (index == 5)
            store.name =
                QStringLiteral("康宁医药连锁杭州市上城区解放路与建国路交叉口东南角社区便民服务中心分店");
        // Figures grow with the index: store 2 has base 195 and baseDp 84.5, and each total is
        // three times its base.
        store.base = 120 + index * 37.5;
        store.baseDp = 60 + index * 12.25;
        store.today = index % 4 * 2.5;
        store.todayDp = index % 3 * 1.5;
        // Every fifth store, starting at store 0, has nothing frozen.
        store.freeze = index % 5 == 0 ? 0 : 20;
        store.freezeDp = 10;
        store.all = store.base * 3;
        store.allDp = store.baseDp * 3;
        stores.append(store);
    }
    // The headquarters name plays no part in the seeding.
    Q_UNUSED(headquartersName);
    return stores;
}

PointsLedger &PointsDemoData::ledger(qint64 userId) {
    auto found = m_ledgers.find(userId);
    if (found != m_ledgers.end())
        return *found;
    PointsLedger &ledger = m_ledgers[userId];
    const QDateTime now = Clock::now();
    // Figures follow the user id modulo 97. User 100 gives seed 3, so dpBalance is 330.5, all is
    // 5233.5 and allDp is 1863.
    const int seed = int(userId % 97);
    ledger.dpBalance = 320 + seed * 3.5;
    ledger.today = 12;
    ledger.todayDp = 6;
    ledger.all = 5230.5 + seed;
    ledger.allDp = 1860 + seed;
    ledger.converted = 3200;
    ledger.convertedDp = 900;
    ledger.collected = 420;
    ledger.collectedDp = 180;
    // Exchanges every second day or so over the last four weeks, in every review state.
    for (int index = 0; index < 14; ++index) {
        ExchangeLog log;
        // These ids come from the same counter as new exchanges, so seeding a ledger uses up
        // fourteen ids.
        log.id = nextExchangeId();
        // Log n lies n times 47 hours plus half an hour before now, so the oldest, log 13, is
        // about 25 days back and the list stays newest first.
        log.time = now.addSecs(-qint64(index) * 47 * 3600 - 1800);
        // Points run from 100 to 600 in steps of 100; with seed 3, log 0 gets 100 × (1 + 3) = 400.
        log.points = 100 * (1 + (index * 7 + seed) % 6);
        // Logs 0 and 1 take states 0 and 1, and after them the state cycles through index mod 5,
        // so every state from 0 to 4 appears.
        log.state = index < 2 ? index : (index % 5);
        // The order code is DH, the log's date and the id padded to four digits, so id 7 ends in
        // "0007".
        log.orderCode = QStringLiteral("DH%1%2")
                            .arg(log.time.toString(QStringLiteral("yyyyMMdd")))
                            .arg(log.id, 4, 10, QLatin1Char('0'));
        ledger.exchanges.append(log);
    }
    const QStringList products{
        QStringLiteral("阿莫西林胶囊 0.25g×24粒"), QStringLiteral("头孢克肟分散片 0.1g×6片"),
        QStringLiteral("复方丹参片 0.32g×60片"), QStringLiteral("布洛芬缓释胶囊 0.3g×20粒")};
    // Twenty-six points logs, nineteen hours apart and newest first, each a comma-joined line of
    // change, product and time.
    for (int index = 0; index < 26; ++index) {
        const QDateTime time = now.addSecs(-qint64(index) * 19 * 3600);
        QStringList parts{QStringLiteral("积分变动：+%1").arg(EndpointHelpers::figure(1.5 + index % 3)),
                          QStringLiteral("产品：%1").arg(products.at(index % products.size())),
                          QStringLiteral("时间：%1").arg(stamp(time))};
        // Every fourth log, starting at log 0, also carries a barcode whose tail grows by 7919 per
        // index.
        if (index % 4 == 0)
            parts << QStringLiteral("条码：8123456789%1").arg(1000000000 + index * 7919);
        ledger.pointsLogs.append(parts.join(QLatin1Char(',')));
    }
    return ledger;
}

PointsDemoData::PointsDemoData() {
    addRules();
}

void PointsDemoData::addRules() {
    const QString maker = QStringLiteral("浙江衡康药业股份有限公司");
    const QString plant = QStringLiteral("衡康制药(杭州)有限公司");
    const QString partner = QStringLiteral("杭州民生健康药业有限公司");
    struct Rule {
        const char *name;
        const char *spec;
        // Points at one of the three local enterprise names, which are read before addRules
        // returns.
        const QString *enterprise;
        bool single;
        double seller;
        double shop;
    };
    const Rule rules[] = {
        {"阿莫西林胶囊", "0.25g×24粒", &maker, true, 2, 1},
        {"头孢克肟分散片", "0.1g×6片", &maker, true, 3, 1.5},
        {"复方丹参片", "0.32g×60片", &maker, false, 1.5, 0.8},
        {"布洛芬缓释胶囊", "0.3g×20粒", &plant, true, 2, 1},
        {"蒲地蓝消炎片", "0.3g×48片", &plant, false, 2.5, 1.2},
        {"板蓝根颗粒", "10g×20袋", &partner, false, 1, 0.5},
        {"阿奇霉素分散片", "0.25g×6片", &maker, true, 3, 1.5},
        {"盐酸左氧氟沙星片", "0.1g×12片", &maker, true, 2.5, 1.2},
        {"维生素C咀嚼片(橙味)", "0.1g×60片", &partner, false, 0.5, 0.3},
        {"小儿氨酚黄那敏颗粒", "6g×10袋", &plant, true, 1.5, 0.8},
        {"复方甘草口服溶液", "100ml", &plant, false, 1, 0.5},
        {"感冒灵颗粒", "10g×9袋", &partner, false, 1, 0.5},
        {"硝苯地平缓释片(Ⅱ)", "20mg×30片", &maker, true, 4, 2},
        {"苯磺酸氨氯地平片", "5mg×14片", &maker, true, 3.5, 1.8},
        {"盐酸二甲双胍缓释片", "0.5g×30片", &maker, true, 3, 1.5},
        {"阿托伐他汀钙片", "20mg×7片", &plant, true, 5, 2.5},
        {"奥美拉唑肠溶胶囊", "20mg×14粒", &plant, true, 2.5, 1.2},
        {"蒙脱石散", "3g×10袋", &partner, false, 1, 0.5},
        {"藿香正气口服液", "10ml×10支", &partner, false, 1.5, 0.8},
        {"连花清瘟胶囊", "0.35g×24粒", &plant, false, 2, 1},
        {"复方氨酚烷胺片", "12片", &plant, false, 1, 0.5},
        {"氯雷他定片", "10mg×6片", &maker, true, 2, 1},
        {"头孢呋辛酯片", "0.25g×12片", &maker, true, 3, 1.5},
        {"六味地黄丸(浓缩丸)", "200丸", &partner, false, 2, 1},
        {"银黄颗粒", "4g×12袋", &partner, false, 1, 0.5},
        {"复方金银花颗粒(无蔗糖型,适用于糖尿病患者及需要控制糖分摄入者)", "3g×10袋", &partner, false, 1, 0.5},
        {"碳酸钙D3片", "0.6g×60片", &plant, false, 1.5, 0.8},
    };
    // integralSwitch is 1 for a single-product rule and 0 otherwise, and the point figures become
    // strings such as "2" or "1.5".
    for (const Rule &rule : rules) {
        m_rules.append(QJsonObject{
            {QStringLiteral("productsName"), QString::fromUtf8(rule.name)},
            {QStringLiteral("spec"), QString::fromUtf8(rule.spec)},
            {QStringLiteral("productsEnterprise"), *rule.enterprise},
            {QStringLiteral("integralSwitch"), rule.single ? 1 : 0},
            {QStringLiteral("sellerPoint"), QString::number(rule.seller)},
            {QStringLiteral("shopPoint"), QString::number(rule.shop)},
        });
    }
}

QJsonArray PointsDemoData::rulesMatching(const QString &field, const QString &text) const {
    if (field.isEmpty())
        return m_rules;
    QJsonArray found;
    for (const QJsonValue &rule : m_rules) {
        // A case-insensitive substring match on the field's text.
        if (rule.toObject().value(field).toString().contains(text, Qt::CaseInsensitive))
            found.append(rule);
    }
    return found;
}

QJsonArray PointsDemoData::page(const QJsonArray &records, int currentPage, int pageSize) {
    QJsonArray result;
    // A page below 1 counts as page 1. Page 3 of size 10 covers records 20 to 29, and a page past
    // the end is empty.
    const int first = std::max(0, currentPage - 1) * pageSize;
    for (int index = first; index < records.size() && index < first + pageSize; ++index)
        result.append(records.at(index));
    return result;
}

int PointsDemoData::pageCount(const QJsonArray &records, int pageSize) {
    // Rounds up: 25 records in pages of ten make 3 pages, and no records make 0.
    return int((records.size() + pageSize - 1) / pageSize);
}
