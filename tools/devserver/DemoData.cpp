/*
 * Builds a fixed demo world at construction: accounts, distributors, a product catalogue and, for
 * each account, a history of processed codes with a starting balance. It then holds the state that
 * the endpoints change while the server runs. Processed codes are kept twice, as a newest-first
 * list per user and as a per-user set of bar codes that hasProcessed reads, and addProcessedCode
 * updates both. Shop records are built the first time they are asked for and kept afterwards, so
 * edits made to them last for the run.
 */
#include "DemoData.h"

#include "core/Clock.h"

#include <QDebug>
#include <QRandomGenerator>

// The order is required: seeding processed codes walks m_accounts and reads grades from
// m_products, so both must be filled first.
DemoData::DemoData() {
    addAccounts();
    addCatalogue();
    seedProcessedCodes();
}

// Adds nine accounts: two shop assistants (userType "1") and seven terminals (userType "2"). A
// final pass then sets franchisee and licence fields.
void DemoData::addAccounts() {
    const QString password = demoPassword();
    // A shop assistant working in the single drugstore below.
    m_accounts << DemoAccount{QStringLiteral("13800000001"),
                              password,
                              10001,
                              QStringLiteral("1"),
                              QStringLiteral("1"),
                              QStringLiteral("王晓燕"),
                              QStringLiteral("ZD330106001"),
                              QStringLiteral("u-10001"),
                              QStringLiteral("s-20001"),
                              QString(),
                              QString(),
                              QString(),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("西湖区"),
                              QStringLiteral("文三路158号"),
                              30.2786,
                              120.1418};
    // One terminal of every kind.
    m_accounts << DemoAccount{QStringLiteral("13800000011"),
                              password,
                              20001,
                              QStringLiteral("2"),
                              QStringLiteral("1"),
                              QStringLiteral("杭州仁和大药房"),
                              QStringLiteral("ZD330106001"),
                              QStringLiteral("u-20001"),
                              QStringLiteral("s-20001"),
                              QString(),
                              QString(),
                              QString(),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("西湖区"),
                              QStringLiteral("文三路158号"),
                              30.2786,
                              120.1418};
    // A chain headquarters, kind "2", whose masterCode is its own terminal code.
    m_accounts << DemoAccount{QStringLiteral("13800000012"),
                              password,
                              20002,
                              QStringLiteral("2"),
                              QStringLiteral("2"),
                              QStringLiteral("浙江康宁医药连锁有限公司"),
                              QStringLiteral("LS330102001"),
                              QStringLiteral("u-20002"),
                              QStringLiteral("s-20002"),
                              QStringLiteral("LS330102001"),
                              QString(),
                              QString(),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("上城区"),
                              QStringLiteral("解放路88号"),
                              30.2587,
                              120.1712};
    // A chain store, kind "3", whose masterCode points at the headquarters above; it also has a
    // collect code and collect id.
    m_accounts << DemoAccount{QStringLiteral("13800000013"),
                              password,
                              20003,
                              QStringLiteral("2"),
                              QStringLiteral("3"),
                              QStringLiteral("康宁医药连锁湖滨店"),
                              QStringLiteral("MD330102007"),
                              QStringLiteral("u-20003"),
                              QStringLiteral("s-20003"),
                              QStringLiteral("LS330102001"),
                              QStringLiteral("C330102007"),
                              QStringLiteral("7"),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("上城区"),
                              QStringLiteral("延安路256号"),
                              30.2581,
                              120.1637};
    // Kind "4"; it has no chain codes and no store assistant.
    m_accounts << DemoAccount{QStringLiteral("13800000014"),
                              password,
                              20004,
                              QStringLiteral("2"),
                              QStringLiteral("4"),
                              QStringLiteral("余杭区良渚街道卫生院"),
                              QStringLiteral("WS330110003"),
                              QStringLiteral("u-20004"),
                              QStringLiteral("s-20004"),
                              QString(),
                              QString(),
                              QString(),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("余杭区"),
                              QStringLiteral("良渚街道古墩路1号"),
                              30.3762,
                              120.0418};
    // The trailing false clears detailsComplete, so this terminal gets no licence path below and
    // its shop record has nulled fields.
    m_accounts << DemoAccount{QStringLiteral("13800000015"),
                              password,
                              20005,
                              QStringLiteral("2"),
                              QStringLiteral("5"),
                              QStringLiteral("桐庐县钟山乡一体化卫生室"),
                              QStringLiteral("YT330122012"),
                              QStringLiteral("u-20005"),
                              QStringLiteral("s-20005"),
                              QString(),
                              QString(),
                              QString(),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("桐庐县"),
                              QStringLiteral("钟山乡钟山村12号"),
                              29.7416,
                              119.6851,
                              false};
    // Kind "9", the last terminal kind the seeded data covers.
    m_accounts << DemoAccount{QStringLiteral("13800000019"),
                              password,
                              20009,
                              QStringLiteral("2"),
                              QStringLiteral("9"),
                              QStringLiteral("杭州拱墅和睦社区卫生服务站"),
                              QStringLiteral("QT330105004"),
                              QStringLiteral("u-20009"),
                              QStringLiteral("s-20009"),
                              QString(),
                              QString(),
                              QString(),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("拱墅区"),
                              QStringLiteral("和睦路455号"),
                              30.3159,
                              120.1336};
    // A shop assistant whose store has not chosen its distributor yet: the scan tile's pre-check stops it.
    m_accounts << DemoAccount{QStringLiteral("13800000002"),
                              password,
                              10002,
                              QStringLiteral("1"),
                              QStringLiteral("1"),
                              QStringLiteral("李建国"),
                              QStringLiteral("ZD330108015"),
                              QStringLiteral("u-10002"),
                              QStringLiteral("s-20006"),
                              QString(),
                              QString(),
                              QString(),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("滨江区"),
                              QStringLiteral("江南大道3688号"),
                              30.2084,
                              120.2119};
    // A drugstore without a franchisee: the home page offers the choice.
    m_accounts << DemoAccount{QStringLiteral("13800000016"),
                              password,
                              20006,
                              QStringLiteral("2"),
                              QStringLiteral("1"),
                              QStringLiteral("杭州滨江百草堂大药房"),
                              QStringLiteral("ZD330108015"),
                              QStringLiteral("u-20006"),
                              QStringLiteral("s-20006"),
                              QString(),
                              QString(),
                              QString(),
                              QStringLiteral("浙江省"),
                              QStringLiteral("杭州市"),
                              QStringLiteral("滨江区"),
                              QStringLiteral("江南大道3688号"),
                              30.2084,
                              120.2119};

    // Accounts missing from this map (10002 and 20006) get an empty franchiseeId from value(),
    // which means none has been chosen. Assistant 10001 and its store 20001 both map to "3301", so
    // they agree. Distributors "3304" and "3305" are listed but not assigned to anyone.
    const QHash<qint64, QString> franchiseeOf{
        {10001, QStringLiteral("3301")}, {20001, QStringLiteral("3301")}, {20002, QStringLiteral("3302")},
        {20003, QStringLiteral("3302")}, {20004, QStringLiteral("3303")}, {20005, QStringLiteral("3303")},
        {20009, QStringLiteral("3301")}};
    // Runs after every account is appended, so the single pass reaches all nine accounts.
    for (DemoAccount &account : m_accounts) {
        // Replaces the default-constructed empty franchiseeId with the mapped id, or leaves it
        // empty.
        account.franchiseeId = franchiseeOf.value(account.userId);
        // The details-completion demo terminal has not uploaded its licence photo yet.
        if (account.userType == QLatin1String("2") && account.detailsComplete)
            account.licenceImg = QStringLiteral("/upload/licence/%1.png").arg(account.terminalCode);
    }
}

// Five distributors, the last of which refuses new terminals. There are eight products, and their
// order matters: productForCode and ProcessedCode::product are indexes into this list. One entry
// has enterprise "0" and one has spec "0", the back end's "not known".
void DemoData::addCatalogue() {
    m_franchisees = {
        {QStringLiteral("3301"), QStringLiteral("杭州华东医药配送有限公司")},
        {QStringLiteral("3302"), QStringLiteral("浙江钱塘医药有限公司")},
        {QStringLiteral("3303"), QStringLiteral("杭州九和堂医药物流有限公司")},
        {QStringLiteral("3304"), QStringLiteral("宁波四明医药有限公司")},
        {QStringLiteral("3305"), QStringLiteral("绍兴越州医药有限公司"), false},
    };
    const QString maker = QStringLiteral("浙江衡康药业股份有限公司");
    const QString plant = QStringLiteral("衡康制药(杭州)有限公司");
    m_products = {
        {maker, QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g×24粒"), 2},
        {maker, QStringLiteral("头孢克肟分散片"), QStringLiteral("0.1g×6片"), 3},
        {maker, QStringLiteral("复方丹参片"), QStringLiteral("0.32g×60片"), 1.5},
        {plant, QStringLiteral("布洛芬缓释胶囊"), QStringLiteral("0.3g×20粒"), 2},
        {plant, QStringLiteral("蒲地蓝消炎片"), QStringLiteral("0.3g×48片"), 2.5},
        {QStringLiteral("0"), QStringLiteral("板蓝根颗粒"), QStringLiteral("10g×20袋"), 1},
        {maker, QStringLiteral("阿奇霉素分散片"), QStringLiteral("0"), 3},
        {plant, QStringLiteral("盐酸左氧氟沙星片"), QStringLiteral("0.5g×4片"), 2},
    };
}

// Reads the last four characters as a number and takes it modulo the catalogue size. A code ending
// in 0123 gives 123 % 8 = 3, the fourth product. A non-numeric tail makes toInt return 0, which
// maps to product 0.
int DemoData::productForCode(const QString &barCode) const {
    return int(barCode.right(4).toInt() % m_products.size());
}

void DemoData::seedProcessedCodes() {
    // Minutes before now: two today, then older days, the last beyond the seven days the client lists.
    const QList<int> minutesAgo{35, 190, 1560, 1745, 2940, 4560, 7260, 8820, 13000};
    // Read once, so every account's history is measured from the same instant.
    const QDateTime now = Clock::now().toLocalTime();
    for (const DemoAccount &account : std::as_const(m_accounts)) {
        QList<ProcessedCode> codes;
        // The starting balance depends only on the user id. For 10001: 10001 % 97 = 10, so 980 +
        // 10 × 6.5 = 1045 before the credited grades are added.
        double balance = 980 + double(account.userId % 97) * 6.5;
        for (int i = 0; i < minutesAgo.size(); ++i) {
            // The seed depends only on user id and position, so the same codes come out on every
            // run.
            const quint64 seed = quint64(account.userId) * 131 + quint64(i);
            // One linear congruential step. The multiplication wraps modulo 2^64 as unsigned
            // arithmetic does, and the remainder leaves at most 14 decimal digits.
            const quint64 serial =
                (seed * 6364136223846793005ULL + 1442695040888963407ULL) % 100000000000000ULL;
            ProcessedCode code;
            // A 20-character code: "8", the user id's last five digits zero-padded, then the
            // 14-digit zero-padded serial. User 20001 gives "820001" followed by the serial.
            code.barCode = QStringLiteral("8%1%2")
                               .arg(account.userId % 100000, 5, 10, QLatin1Char('0'))
                               .arg(serial, 14, 10, QLatin1Char('0'));
            // A negative offset moves back in time; 13000 minutes is about nine days.
            code.time = now.addSecs(-60LL * minutesAgo.at(i));
            code.product = productForCode(code.barCode);
            // Positions 3 and 6 become the two warning kinds (states 2 and 3). They keep grade 0
            // and leave the balance alone. The seven other positions keep state 1, take their
            // product's grade and add it to the balance.
            if (i == 3) {
                code.state = 2;
                code.msg = QStringLiteral("该条码已被其他终端扫描");
            } else if (i == 6) {
                code.state = 3;
                code.msg = QStringLiteral("该产品不在积分活动范围内");
            } else {
                code.msg = QStringLiteral("扫码成功");
                code.grade = m_products.at(code.product).grade;
                balance += code.grade;
            }
            // Codes are appended in ascending minutesAgo order, so the list is already newest
            // first.
            codes << code;
        }
        // operator[] creates the user's set if it is missing; every seeded bar code goes in,
        // warning codes included.
        QSet<QString> &index = m_processedIndex[account.userId];
        for (const ProcessedCode &code : std::as_const(codes))
            index.insert(code.barCode);
        m_processedCodes.insert(account.userId, codes);
        balances.insert(account.userId, balance);
    }
}

// Returns a static empty list for an unknown user, so the reference stays valid without inserting
// into the const hash.
const QList<ProcessedCode> &DemoData::processedCodes(qint64 userId) const {
    static const QList<ProcessedCode> none;
    const auto found = m_processedCodes.constFind(userId);
    return found == m_processedCodes.cend() ? none : *found;
}

void DemoData::addProcessedCode(qint64 userId, const ProcessedCode &code) {
    // Prepending keeps the list newest first. A repeated bar code adds a second list entry, while
    // the set below keeps one copy.
    m_processedCodes[userId].prepend(code);
    // Indexed at the same time, so hasProcessed sees the code immediately.
    m_processedIndex[userId].insert(code.barCode);
}

// A user with no entry at all counts as having processed nothing.
bool DemoData::hasProcessed(qint64 userId, const QString &barCode) const {
    const auto found = m_processedIndex.constFind(userId);
    return found != m_processedIndex.cend() && found->contains(barCode);
}

// Builds the record on the first call for a user id and stores it. The returned reference lets
// callers edit the kept record in place.
QJsonObject &DemoData::shopDetails(const DemoAccount &account) {
    auto found = m_shopDetails.find(account.userId);
    if (found == m_shopDetails.end())
        found = m_shopDetails.insert(account.userId, seededShopDetails(account));
    return *found;
}

// A registered terminal's record holds what its registration typed and nothing else yet; a seeded one's is
// made up from its user id.
QJsonObject DemoData::seededShopDetails(const DemoAccount &account) {
    // Registered terminal: the typed fields are copied and the phone becomes entityMobile. Four
    // keys the registration does not type are inserted as explicit nulls, so the record carries
    // those keys with no value.
    if (!account.registered.isEmpty()) {
        QJsonObject details = account.registered;
        details.insert(QStringLiteral("entityMobile"), account.phone);
        for (const char *key : {"taxId", "entityIdentity", "monopolizeManager", "businessLicence"})
            details.insert(QLatin1String(key), QJsonValue::Null);
        return details;
    }
    // Seven-digit zero-padded user id; 20001 becomes "0020001".
    const QString serial = QStringLiteral("%1").arg(account.userId, 7, 10, QLatin1Char('0'));
    // Only kinds 1, 2 and 3 get a businessLicence string; other kinds get a null value.
    const bool drugstore = account.type == QLatin1String("1") || account.type == QLatin1String("2") ||
                           account.type == QLatin1String("3");
    // For 20001 the licence is "91330106MA2" plus "0020001". The orgCode is "MA2" plus the
    // serial's last six digits, "020001". The identity ends in 20001 % 10000 = 1, padded to
    // "0001".
    QJsonObject details{
        {QStringLiteral("entityMobile"), account.phone},
        {QStringLiteral("licence"), QStringLiteral("91330106MA2%1").arg(serial)},
        {QStringLiteral("taxId"), QStringLiteral("330106%1X").arg(serial)},
        {QStringLiteral("orgCode"), QStringLiteral("MA2%1").arg(serial.right(6))},
        {QStringLiteral("legalEntity"), QStringLiteral("陈立华")},
        {QStringLiteral("entityIdentity"),
         QStringLiteral("33010619800101%1").arg(account.userId % 10000, 4, 10, QLatin1Char('0'))},
        {QStringLiteral("monopolizeManager"), QStringLiteral("周明")},
        {QStringLiteral("enterprise"), 1},
        {QStringLiteral("businessLicence"),
         drugstore ? QJsonValue(QStringLiteral("浙AA571%1").arg(serial.right(4))) : QJsonValue()},
    };
    // An incomplete terminal, such as 20005, has five of its fields nulled after they are
    // generated.
    if (!account.detailsComplete) {
        for (const char *key : {"taxId", "orgCode", "entityIdentity", "monopolizeManager", "businessLicence"})
            details.insert(QLatin1String(key), QJsonValue::Null);
    }
    return details;
}

// A linear scan that returns the first match as a pointer into m_accounts, or nullptr.
const DemoAccount *DemoData::findByPhone(const QString &phone) const {
    for (const DemoAccount &account : m_accounts) {
        if (account.phone == phone)
            return &account;
    }
    return nullptr;
}

const DemoAccount *DemoData::findById(qint64 userId) const {
    for (const DemoAccount &account : m_accounts) {
        if (account.userId == userId)
            return &account;
    }
    return nullptr;
}

DemoAccount *DemoData::findById(qint64 userId) {
    // Reuses the const lookup; the const_cast is sound because this object is non-const here.
    return const_cast<DemoAccount *>(std::as_const(*this).findById(userId));
}

// The new id is one above the highest existing id, not the count of accounts. With the seeded
// accounts the first registered account gets 20010.
DemoAccount &DemoData::addAccount(DemoAccount account) {
    qint64 highest = 0;
    for (const DemoAccount &existing : m_accounts)
        highest = qMax(highest, existing.userId);
    account.userId = highest + 1;
    m_accounts << account;
    // The callback is optional. When set, it receives the stored copy, which carries the assigned
    // id.
    if (accountAdded)
        accountAdded(m_accounts.last());
    return m_accounts.last();
}

// A linear scan by id that returns nullptr when nothing matches.
const DemoFranchisee *DemoData::findFranchisee(const QString &id) const {
    for (const DemoFranchisee &franchisee : m_franchisees) {
        if (franchisee.id == id)
            return &franchisee;
    }
    return nullptr;
}

QString DemoData::issueSmsCode(const QString &phone) {
    // bounded(1000000) yields 0 to 999999, padded to six digits; 4217 becomes "004217".
    const QString code =
        QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
    // insert replaces any earlier code for the same phone, so only the latest code is kept.
    smsCodes.insert(phone, code);
    qInfo().noquote() << QStringLiteral("SMS code for %1: %2").arg(phone, code);
    return code;
}
