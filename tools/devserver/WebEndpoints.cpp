/*
 * Serves the server's HTML pages. These are the signed, encrypted "/mt/pageView" entry, the
 * learning section's list and detail pages, and the home page "/". pageViewFields turns the
 * pageView body into decrypted fields. The handler then picks a page by the "path" field and
 * passes the fields to the learning, settings or mall page functions. Every page goes through
 * WebPages::page, which escapes only the title, so each caller escapes its own text. A category is
 * identified by its index in categories(), and the article table and the list addresses both use
 * that index.
 */
#include "WebEndpoints.h"

#include "DemoData.h"
#include "MallEndpoints.h"
#include "SettingsEndpoints.h"

#include "core/LegacyNumber.h"

#include <QDebug>
#include <QUrlQuery>

namespace {

// `category` is an index into categories(). `id` is the value that the detail page's "id" query is
// matched against.
struct Article {
    int id;
    int category;
    QString title;
    QString date;
    QStringList paragraphs;
};

// The order sets each category's number. Reordering changes every list link and every
// Article::category meaning.
const QStringList &categories() {
    static const QStringList list{QStringLiteral("产品知识"), QStringLiteral("政策法规"),
                                  QStringLiteral("门店经营")};
    return list;
}

// Each category value must be a valid index into categories(), because detailPage looks the name
// up with at(). Ids are what the detail links carry.
const QList<Article> &articles() {
    static const QList<Article> list{
        {1,
         0,
         QStringLiteral("感冒类药品的陈列与推荐"),
         QStringLiteral("2026-11-28"),
         {QStringLiteral("感冒类药品宜按症状分区陈列：发热头痛、鼻塞流涕、咳嗽咽痛。"),
          QStringLiteral("推荐前先询问顾客是否有过敏史、是否正在服用其他药品。")}},
        {2,
         0,
         QStringLiteral("儿童用药的剂量换算"),
         QStringLiteral("2026-11-20"),
         {QStringLiteral("儿童剂量应按说明书中的体重或年龄给出，不可简单按成人剂量减半。"),
          QStringLiteral("遇到说明书未标明儿童用量的药品，请建议顾客咨询医生。")}},
        {3,
         0,
         QStringLiteral("条码扫描常见问题"),
         QStringLiteral("2026-11-02"),
         {QStringLiteral("每个包装上的条码为20位数字，扫描前请保持镜头清洁。"),
          QStringLiteral("网络不佳时可在设置中开启离线扫码，稍后在扫码记录中统一上传。")}},
        {4,
         1,
         QStringLiteral("处方药与非处方药的销售要求"),
         QStringLiteral("2026-10-15"),
         {QStringLiteral("处方药须凭医师处方销售，并由执业药师审核。"),
          QStringLiteral("非处方药分甲、乙两类，乙类可在经批准的普通商业企业销售。")}},
        {5,
         1,
         QStringLiteral("药品经营质量管理规范要点"),
         QStringLiteral("2026-09-30"),
         {QStringLiteral("门店应建立进货查验记录，保存期限不少于五年。")}},
        {6,
         2,
         QStringLiteral("积分活动如何带动复购"),
         QStringLiteral("2026-12-01"),
         {QStringLiteral("在收银台放置积分活动说明，提醒顾客扫码积分。"),
          QStringLiteral("每周查看积分中心的明细，了解哪些产品最受欢迎。")}},
    };
    return list;
}

// For example, listAddress(2) gives "/mt/learn/getListPageForM?category=2". The start page and the
// detail page's button both link this way.
QString listAddress(int category) {
    return QStringLiteral("/mt/learn/getListPageForM?category=%1").arg(category);
}

// The fields are already decrypted. A usertype of "1" picks the shop-assistant note. Any other
// value, or none, picks the other note.
BackendReply learningStartPage(const QMap<QString, QString> &fields) {
    const bool shopAssistant = fields.value(QStringLiteral("usertype")) == QLatin1String("1");
    QString body = QStringLiteral("<h1>学习园地</h1><p class='note'>%1</p><ul class='list'>")
                       .arg(shopAssistant ? QStringLiteral("店员学习专区") : QStringLiteral("终端学习专区"));
    // Each category's count scans the whole table. With the table as it stands, the counts come
    // out 3, 2 and 1.
    for (int i = 0; i < categories().size(); ++i) {
        int count = 0;
        for (const Article &article : articles())
            count += article.category == i ? 1 : 0;
        // The first arg fills %1 and %2 with the address and the escaped name. The second arg then
        // fills %3 with the count.
        body += QStringLiteral("<li><a href='%1'>%2<span class='meta'>%3篇</span></a></li>")
                    .arg(listAddress(i), WebPages::escaped(categories().at(i)))
                    .arg(count);
    }
    return WebPages::page(QStringLiteral("学习园地"), body + QStringLiteral("</ul>"));
}

BackendReply listPage(const RecordedRequest &request) {
    const int category =
        LegacyNumber::intValue(QUrlQuery(request.query).queryItemValue(QStringLiteral("category")));
    // The range check turns a negative or too-large category into the 404 note page. So does any
    // value LegacyNumber parses outside 0..2.
    if (category < 0 || category >= categories().size())
        return WebPages::page(QStringLiteral("学习园地"), QStringLiteral("<p class='note'>栏目不存在</p>"),
                              404);
    QString body =
        QStringLiteral("<h1>%1</h1><ul class='list'>").arg(WebPages::escaped(categories().at(category)));
    // Articles are listed in table order, not sorted by date.
    for (const Article &article : articles()) {
        if (article.category == category)
            body += QStringLiteral("<li><a href='/mt/learn/queryObjectForM.json?id=%1'>%2<span "
                                   "class='meta'>%3</span></a></li>")
                        .arg(article.id)
                        .arg(WebPages::escaped(article.title), article.date);
    }
    return WebPages::page(categories().at(category), body + QStringLiteral("</ul>"));
}

BackendReply detailPage(const RecordedRequest &request) {
    // This is a linear search by id. An id that is absent or unmatched falls through to the 404
    // page.
    const int id = LegacyNumber::intValue(QUrlQuery(request.query).queryItemValue(QStringLiteral("id")));
    for (const Article &article : articles()) {
        if (article.id != id)
            continue;
        QString body = QStringLiteral("<h1>%1</h1><p class='meta'>%2 · %3</p>")
                           .arg(WebPages::escaped(article.title), article.date,
                                WebPages::escaped(categories().at(article.category)));
        for (const QString &paragraph : article.paragraphs)
            body += QStringLiteral("<p>%1</p>").arg(WebPages::escaped(paragraph));
        body += QStringLiteral("<p><a class='button' href='%1'>更多%2</a></p>")
                    .arg(listAddress(article.category), WebPages::escaped(categories().at(article.category)));
        // The title is passed unescaped because page() escapes the title itself.
        return WebPages::page(article.title, body);
    }
    return WebPages::page(QStringLiteral("学习园地"), QStringLiteral("<p class='note'>文章不存在</p>"), 404);
}

} // namespace

namespace WebPages {

// Each '&'-separated pair is split at its first '='. A pair with no '=' or an empty name is
// skipped (equals <= 0). The value reaches decrypt as Latin-1 text without percent-decoding. A
// null result drops the field. If a name repeats, the later value replaces the earlier one.
QMap<QString, QString> pageViewFields(const BackendCrypto &crypto, const QByteArray &body) {
    QMap<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray plain = crypto.decrypt(QString::fromLatin1(pair.mid(equals + 1)));
        if (!plain.isNull())
            fields.insert(QString::fromUtf8(pair.left(equals)), QString::fromUtf8(plain));
    }
    return fields;
}

QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

// The style is built once and embedded inline, so a page needs no further request.
BackendReply page(const QString &title, const QString &bodyHtml, int status) {
    static const QString style = QStringLiteral(
        "body{margin:0;padding:12px 15px;font-family:sans-serif;font-size:15px;color:#333;background:#f7f7f7}"
        "h1{font-size:19px;color:#e01414;margin:6px 0 12px}"
        "ul.list{list-style:none;margin:0;padding:0;background:#fff;border-radius:6px}"
        "ul.list li{border-bottom:1px solid #eee}ul.list li:last-child{border-bottom:none}"
        "ul.list a{display:block;padding:13px 10px;color:#333;text-decoration:none}"
        ".meta{float:right;color:#999;font-size:13px}.note{color:#999}"
        "a.button,button{display:inline-block;background:#ff4040;color:#fff;border:none;border-radius:5px;"
        "padding:9px 16px;font-size:15px;text-decoration:none}"
        "textarea,input{width:100%;box-sizing:border-box;border:1px solid #ddd;border-radius:4px;padding:8px;"
        "font-size:15px;margin:4px 0 10px}"
        "table{width:100%;border-collapse:collapse;background:#fff}td{padding:9px 6px;border-bottom:1px "
        "solid #eee}");
    // One multi-argument arg fills all three places in a single pass. Percent signs in the style,
    // such as "100%", or in the body are therefore never taken for placeholders.
    const QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'>"
                                        "<meta name='viewport' content='width=device-width,initial-scale=1'>"
                                        "<title>%1</title><style>%2</style></head><body>%3</body></html>")
                             .arg(escaped(title), style, bodyHtml);
    // The HTML is sent as UTF-8 to match the declared charset.
    return BackendReply::raw(status, html.toUtf8(), "text/html; charset=utf-8");
}

} // namespace WebPages

void installWebEndpoints(FakeBackend &backend, DemoData &data) {
    // The handler holds backend and data by reference, so both must outlive the handler.
    backend.setHandler(QStringLiteral("/mt/pageView"), [&backend, &data](const RecordedRequest &request) {
        // An unsigned request is refused before anything is decrypted.
        if (!request.signValid()) {
            qInfo().noquote() << "/mt/pageView 403 unsigned";
            return WebPages::page(QStringLiteral("错误"), QStringLiteral("<p class='note'>签名验证失败</p>"),
                                  403);
        }
        const QMap<QString, QString> fields = WebPages::pageViewFields(backend.crypto(), request.body);
        const QString path = fields.value(QStringLiteral("path"));
        qInfo().noquote() << QStringLiteral("/mt/pageView %1").arg(path);
        // The path is compared exactly. A missing field gives an empty path, and it falls to the
        // 404 page like any unknown path.
        if (path == QLatin1String("learning"))
            return learningStartPage(fields);
        if (path == QLatin1String("feedback") || path == QLatin1String("contactus"))
            return settingsPage(path, fields, data, request);
        if (path == QLatin1String("queryAddressAllMobileFirst"))
            return mallAddressPage(fields, data, request);
        return WebPages::page(QStringLiteral("错误"), QStringLiteral("<p class='note'>页面不存在</p>"), 404);
    });
    // The list and detail pages take a plain query string and do no signature check.
    backend.setHandler(QStringLiteral("/mt/learn/getListPageForM"), listPage);
    backend.setHandler(QStringLiteral("/mt/learn/queryObjectForM.json"), detailPage);
    // This is the site's home page: one fixed page, whatever the request holds.
    backend.setHandler(QStringLiteral("/"), [](const RecordedRequest &) {
        return WebPages::page(QStringLiteral("venora 积分"),
                              QStringLiteral("<h1>venora 积分</h1><p>扫码积分，积分兑换，积分商城。</p>"));
    });
}
