/*
 * Installs the scan upload handlers and the records handler. An upload keeps only twenty-digit
 * codes and passes each one to accept. accept appends a ProcessedCode to the user's history and,
 * unless the user already handed that code in, adds the product's grade to data.balances. The
 * reply names those records and the new balance. The records handler reads the same history back
 * in the same record shape.
 */
#include "ScanEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"

#include "core/Clock.h"
#include "tests/support/backend/FakeBackend.h"

#include <QJsonArray>

using namespace EndpointHelpers;

namespace {

// Exactly twenty characters, each an ASCII digit from 0 to 9; any other character fails.
bool isPackCode(const QString &code) {
    if (code.size() != 20)
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString timeText(const QDateTime &time) {
    // Shown in the machine's local time zone, whatever zone the stored time carries.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A processed code as the records screen reads it.
QJsonObject processedRecord(const DemoData &data, const ProcessedCode &code) {
    // code.product is used as an index into data.products(), taken from productForCode when the
    // code was accepted.
    const DemoProduct &product = data.products().at(code.product);
    return QJsonObject{
        {QStringLiteral("barCode"), code.barCode},
        {QStringLiteral("msg"), code.msg},
        {QStringLiteral("grade"), code.grade},
        {QStringLiteral("time"), timeText(code.time)},
        {QStringLiteral("state"), QString::number(code.state)},
        {QStringLiteral("productsEnterprise"), product.enterprise},
        {QStringLiteral("productsName"), product.name},
        {QStringLiteral("spec"), product.spec},
    };
}

QString integralText(const DemoData &data, qint64 userId) {
    // Formatted with one decimal place; e.g. a balance of 12 is sent as "12.0", and a user with no
    // entry reads "0.0".
    return QString::number(data.balances.value(userId), 'f', 1);
}

// Credits a code to the user. A code the user already handed in is still taken (the client may have lost
// the reply), recorded as a warning without points.
ProcessedCode accept(DemoData &data, qint64 userId, const QString &barCode) {
    // The repeat check runs before this code is added to the history below.
    const bool repeated = data.hasProcessed(userId, barCode);
    ProcessedCode code;
    code.barCode = barCode;
    code.time = Clock::now();
    code.product = data.productForCode(barCode);
    if (repeated) {
        // A repeated code keeps the default grade and leaves the balance as it was.
        code.state = 2;
        code.msg = QStringLiteral("该条码已扫描,不能重复积分");
    } else {
        code.state = 1;
        code.msg = QStringLiteral("扫码成功");
        code.grade = data.products().at(code.product).grade;
        data.balances[userId] += code.grade;
    }
    data.addProcessedCode(userId, code);
    return code;
}

// "/mt/s" and "/mt/s/": every well-formed code of "codes" is accepted and named in the reply.
BackendReply acceptCodes(DemoData &data, const RecordedRequest &request) {
    const DemoAccount *account = requestUser(data, request, QStringLiteral("userId"));
    if (!account)
        return fail(QStringLiteral("用户不存在"));
    // The codes arrive as a JSON array in the decrypted fields, each entry an object with
    // "barCode".
    const QJsonArray sent = request.fields.value(QStringLiteral("codes")).toArray();
    if (sent.isEmpty())
        return fail(QStringLiteral("没有需要上传的条码"));
    QJsonArray named;
    for (const QJsonValue &entry : sent) {
        const QString barCode = entry.toObject().value(QStringLiteral("barCode")).toString();
        // Malformed entries are skipped without notice; the upload fails only when none of them is
        // well formed.
        if (isPackCode(barCode))
            named.append(processedRecord(data, accept(data, account->userId, barCode)));
    }
    if (named.isEmpty())
        return fail(QStringLiteral("条码格式错误"));
    return success(QJsonObject{{QStringLiteral("obj"), QJsonObject{{QStringLiteral("codes"), named},
                                                                   {QStringLiteral("integral"),
                                                                    integralText(data, account->userId)}}}});
}

} // namespace

void installScanEndpoints(FakeBackend &backend, DemoData &data) {
    // The same lambda serves both paths, so they behave alike.
    const auto upload = [&data](const RecordedRequest &request) { return acceptCodes(data, request); };
    backend.setHandler(QStringLiteral("/mt/s"), signedEndpointFailing(afterLogin(), upload));
    backend.setHandler(QStringLiteral("/mt/s/"), signedEndpointFailing(afterLogin(), upload));

    backend.setHandler(
        QStringLiteral("/mt/r"), signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
            const DemoAccount *account = requestUser(data, request, QStringLiteral("userId"));
            if (!account)
                return fail(QStringLiteral("用户不存在"));
            QJsonArray codes;
            // Records are listed in the order processedCodes returns them, in the same shape as an
            // upload reply.
            for (const ProcessedCode &code : data.processedCodes(account->userId))
                codes.append(processedRecord(data, code));
            return success(QJsonObject{
                {QStringLiteral("obj"),
                 QJsonObject{{QStringLiteral("codes"), codes},
                             {QStringLiteral("integral"), integralText(data, account->userId)}}}});
        }));
}
