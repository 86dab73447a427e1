#include "DemoData.h"

DemoData::DemoData() {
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
}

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
