/*
 * Supplies the fixed demo push messages and the HTML notice pages their links open. all() stamps
 * six messages at fixed offsets before a given time and embeds links built by noticePath.
 * noticePage renders the matching entry of the Notices table, so link number n and page n stay
 * aligned only while the table order holds.
 */
#include "DemoMessages.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// UTF-8 text that noticePage places into the HTML without escaping.
struct Notice {
    const char *title;
    const char *body;
};

const Notice Notices[] = {
    {"积分到账说明", "<p>您上传的条码已由系统处理,单品积分与非单品积分已分别计入账户。</p>"
                     "<p>可在“积分中心”查看积分明细;如有疑问请联系所属专营商。</p>"},
    {"冬季积分翻倍活动", "<p>活动时间:12月15日至12月31日。</p>"
                         "<p>活动期间扫描指定产品条码,单品积分翻倍;每个终端每日上限 2000 分。</p>"},
    {"积分规则调整公告", "<p>自2027年1月1日起,部分产品的单品积分标准调整,详见“积分规则”。</p>"
                         "<p>调整前已扫描的条码按原标准计算。</p>"},
};

// Wraps an address in the push markup the message content uses for links.
QString link(const QString &address) {
    return QStringLiteral("#url#%1#/url#").arg(address);
}

} // namespace

// type is serialised as a string, so type 2 becomes "2"; the output is compact, single-line JSON.
QString DemoMessage::toJson() const {
    const QJsonObject body{{QStringLiteral("sender"), sender},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("content"), content},
                           {QStringLiteral("stime"), stime},
                           {QStringLiteral("type"), QString::number(type)}};
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QList<DemoMessage> DemoMessages::all(const QString &host, const QDateTime &now) {
    // Converts minutes before now into a timestamp; at(90) is an hour and a half earlier, in
    // "yyyy-MM-dd HH:mm:ss" form.
    const auto at = [&now](int minutesBefore) {
        return now.addSecs(-60 * minutesBefore).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    const QString page1 = host + noticePath(1);
    const QString page2 = QStringLiteral("http://") + host + noticePath(2);
    const QString page3 = QStringLiteral("http://") + host + noticePath(3);
    return {
        {1, QStringLiteral("积分系统"), QStringLiteral("积分到账"),
         QStringLiteral("您12月12日上传的20个条码已处理,获得单品积分120分。<br>") + link(page1), at(5)},
        {2, QStringLiteral("活动中心"), QStringLiteral("冬季积分翻倍"),
         QStringLiteral("冬季积分翻倍活动即将开始!<br />活动时间:12月15日至12月31日。") + link(page2),
         at(30)},
        {3, QStringLiteral("客服中心"), QStringLiteral("规则调整"),
         QStringLiteral("积分规则将于1月1日调整,请查看'积分规则调整公告':") + link(page3), at(90)},
        {1, QStringLiteral("积分系统"), QStringLiteral("兑换成功"),
         QStringLiteral("您的积分兑换申请已通过审核,兑换金额50.00元将在3个工作日内到账。"), at(180)},
        {2, QStringLiteral("活动中心"), QStringLiteral("新品上市"),
         QStringLiteral("新品上市,活动期间扫码即送双倍积分。"), at(600)},
        {3, QStringLiteral("客服中心"), QStringLiteral("系统维护"),
         QStringLiteral("系统将于12月20日02:00至04:00维护,<br>期间暂停扫码上传,离线扫码不受影响。"),
         at(1440)},
    };
}

int DemoMessages::noticeCount() {
    return int(std::size(Notices));
}

QString DemoMessages::noticePath(int number) {
    return QStringLiteral("/mt/notice/%1.html").arg(number);
}

// Pages are numbered from 1; 0 or any number above noticeCount() returns an empty QByteArray.
QByteArray DemoMessages::noticePage(int number) {
    if (number < 1 || number > noticeCount())
        return {};
    const Notice &notice = Notices[number - 1];
    return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width\"><title>") +
           notice.title +
           "</title><style>body{font-family:sans-serif;margin:16px;color:#333}"
           "h1{font-size:20px;color:rgb(225,64,64)}p{font-size:15px;line-height:1.6}</style></"
           "head><body><h1>" +
           notice.title + "</h1>" + notice.body + "</body></html>";
}
