#include "PointsEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"
#include "PointsDemoData.h"

#include "core/LegacyNumber.h"
#include "tests/support/backend/FakeBackend.h"

#include <memory>

using namespace EndpointHelpers;

namespace {

int currentPage(const RecordedRequest &request) {
    return std::max(1, LegacyNumber::intValue(text(request, QStringLiteral("currentPage"))));
}

const DemoAccount *requestUser(const DemoData &data, const RecordedRequest &request, const QString &field) {
    return data.findById(LegacyNumber::longLongValue(text(request, field)));
}

// "obj" and "totalpage", as the rules and chain lists read them.
BackendReply objPage(const QJsonArray &records, int page) {
    return success(QJsonObject{{QStringLiteral("obj"), PointsDemoData::page(records, page)},
                               {QStringLiteral("totalpage"), PointsDemoData::pageCount(records)}});
}

BackendReply rules(const DemoData &data, const PointsDemoData &points, const RecordedRequest &request) {
    if (!requestUser(data, request, QStringLiteral("userId")))
        return fail(QStringLiteral("用户不存在"));
    QString field;
    for (const char *key : {"productsName", "productsEnterprise", "spec"}) {
        if (request.fields.contains(QLatin1String(key)))
            field = QLatin1String(key);
    }
    const QJsonArray found = points.rulesMatching(field, text(request, field));
    return objPage(found, currentPage(request));
}

} // namespace

void installPointsEndpoints(FakeBackend &backend, DemoData &data) {
    auto points = std::make_shared<PointsDemoData>();
    backend.setHandler(QStringLiteral("/mt/getMSCPLP"),
                       signedEndpointFailing(afterLogin(), [&data, points](const RecordedRequest &request) {
                           return rules(data, *points, request);
                       }));
}
