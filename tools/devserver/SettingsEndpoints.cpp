/*
 * Serves the feedback and contact pages that the page view hands over, and keeps the feedback
 * posted from the feedback form in one per-user store for the life of the process. settingsPage
 * picks the page by path. The "/mt/feedback/save" handler checks the posted text and user, appends
 * an entry to the store, and redraws the same user's feedback page with a notice. The store is a
 * function-local static, so the save handler and every page rendering share it. Nothing removes
 * entries from it.
 */
#include "SettingsEndpoints.h"

#include "DemoData.h"
#include "WebEndpoints.h"

#include "core/LegacyNumber.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>

namespace {

// One stored feedback entry. `when` is already formatted text ("yyyy-MM-dd HH:mm"), made by the
// save handler at the moment of saving.
struct Feedback {
    QString text;
    QString when;
};

// Per user id, oldest first.
QHash<qint64, QList<Feedback>> &feedbackByUser() {
    // The static is created on first use and kept until the process ends. Entries are appended,
    // never removed.
    static QHash<qint64, QList<Feedback>> given;
    return given;
}

// The userId field is parsed with LegacyNumber. If the id matches no DemoData account, the result
// is a 403 note page without the form. A non-empty notice is HTML-escaped and shown above the
// form.
BackendReply feedbackPage(const QMap<QString, QString> &fields, DemoData &data, const QString &notice = {}) {
    const qint64 userId = LegacyNumber::longLongValue(fields.value(QStringLiteral("userId")));
    const DemoAccount *account = data.findById(userId);
    if (!account)
        return WebPages::page(QStringLiteral("反馈"), QStringLiteral("<p class='note'>请先登录</p>"), 403);
    QString body = QStringLiteral("<h1>意见反馈</h1>");
    if (!notice.isEmpty())
        body += QStringLiteral("<p class='note'>%1</p>").arg(WebPages::escaped(notice));
    // The hidden userId field carries the id back in the post, so the save handler can redraw the
    // same user's page. The id is inserted as a number, so it needs no escaping.
    body += QStringLiteral("<form method='post' action='/mt/feedback/save'>"
                           "<input type='hidden' name='userId' value='%1'>"
                           "<textarea name='content' rows='5' placeholder='请写下您的意见或建议'></textarea>"
                           "<input name='contact' placeholder='联系电话(选填)'>"
                           "<button type='submit'>提交</button></form>")
                .arg(userId);
    // This is a copy of the user's list, and it is empty for a user who never posted. In that case
    // the whole "mine" section is left out.
    const QList<Feedback> given = feedbackByUser().value(userId);
    if (!given.isEmpty()) {
        body += QStringLiteral("<h1>我的反馈</h1><ul class='list'>");
        // The store is appended to, oldest first, so reverse iteration lists the newest feedback
        // at the top.
        for (auto it = given.crbegin(); it != given.crend(); ++it)
            body += QStringLiteral("<li><a>%1<span class='meta'>%2</span></a></li>")
                        .arg(WebPages::escaped(it->text), it->when);
        body += QStringLiteral("</ul>");
    }
    return WebPages::page(QStringLiteral("反馈"), body);
}

BackendReply contactPage(const RecordedRequest &request) {
    const QString home = QStringLiteral("http://%1/").arg(QString::fromLatin1(request.header("host")));
    const QString body = QStringLiteral("<h1>联系我们</h1><table>"
                                        "<tr><td>客服热线</td><td>400-820-1234</td></tr>"
                                        "<tr><td>服务时间</td><td>工作日 9:00-18:00</td></tr>"
                                        "<tr><td>电子邮箱</td><td>service@venora.example</td></tr>"
                                        "<tr><td>地址</td><td>杭州市西湖区文三路 88 号</td></tr></table>"
                                        "<p><a class='button' href='url:%1'>访问官网</a></p>"
                                        "<p><a href='/mt/learn/getListPageForM?category=0'>学习园地</a></p>")
                             .arg(WebPages::escaped(home));
    return WebPages::page(QStringLiteral("联系我们"), body);
}

} // namespace

// Only "feedback" is tested. Every other path, "contactus" included, gets the contact page. No
// notice is passed on from here.
BackendReply settingsPage(const QString &path, const QMap<QString, QString> &fields, DemoData &data,
                          const RecordedRequest &request) {
    if (path == QLatin1String("feedback"))
        return feedbackPage(fields, data);
    return contactPage(request);
}

void installSettingsEndpoints(FakeBackend &backend, DemoData &data) {
    // The feedback form of the page above: a plain form post from the page.
    backend.setHandler(QStringLiteral("/mt/feedback/save"), [&data](const RecordedRequest &request) {
        // userId stays as text, so the same string goes into the redrawn page's fields.
        // Surrounding whitespace is trimmed from the content before the emptiness check.
        const QString userId = request.form.value(QStringLiteral("userId"));
        const QString content = request.form.value(QStringLiteral("content")).trimmed();
        QMap<QString, QString> fields{{QStringLiteral("userId"), userId}};
        // Empty or whitespace-only content stores nothing and redraws the page with a notice. For
        // an unknown user, feedbackPage still answers 403 first.
        if (content.isEmpty())
            return feedbackPage(fields, data, QStringLiteral("请填写反馈内容"));
        // An unknown user id stores nothing. The redraw then yields the 403 page.
        if (!data.findById(LegacyNumber::longLongValue(userId)))
            return feedbackPage(fields, data);
        // The stored text is cut to its first 500 UTF-16 units. The time is the server's local
        // time when the post arrived.
        feedbackByUser()[LegacyNumber::longLongValue(userId)].append(
            {content.left(500), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
        qInfo().noquote() << "/mt/feedback/save 200";
        return feedbackPage(fields, data, QStringLiteral("提交成功,感谢您的反馈!"));
    });
}
