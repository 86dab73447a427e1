/*
 * Serves a demo terminal's store position, lets the client change it, and answers
 * reverse-geocoding queries from the demo positions. The two "/mt" endpoints read and write
 * storeLatitude and storeLongitude on the shared DemoData account, and "/reverse" searches the
 * same values, so an update moves where "/reverse" finds that store. "/reverse" is installed
 * without a guard: it takes "lat" and "lon" from the URL query instead of an envelope and answers
 * in a geocoder's JSON shape instead of the result/msg envelope.
 */
#include "LocationEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"

#include "core/LegacyNumber.h"
#include "tests/support/backend/FakeBackend.h"

#include <QDebug>
#include <QList>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtMath>

using namespace EndpointHelpers;

namespace {

// One candidate for reverse geocoding: a position with the address parts the reply hands back.
struct DemoPlace {
    double latitude;
    double longitude;
    QString area; // province, city and district
    QString road;
    QString number;
};

// The road and the house number of an address such as "文三路158号".
DemoPlace placeOf(const DemoAccount &account) {
    QString road = account.address;
    QString number;
    // Splits at the first digit: for the example above the digit sits at index 3, so road keeps
    // the first three characters and number starts at "158". An address starting with a digit
    // (index 0) or without one (-1) keeps everything as road with an empty number.
    const int split = int(road.indexOf(QRegularExpression(QStringLiteral("\\d"))));
    if (split > 0) {
        number = road.mid(split);
        road = road.left(split);
    }
    return {account.storeLatitude, account.storeLongitude, account.province + account.city + account.county,
            road, number};
}

// Equirectangular approximation: the longitude difference is scaled by the cosine of the mean
// latitude, on a 6371 km Earth. A latitude step of 0.01 degrees gives about 1112 m; the error
// stays small over the few kilometres searched here.
double distanceMetres(double lat1, double lon1, double lat2, double lon2) {
    const double x = qDegreesToRadians(lon2 - lon1) * qCos(qDegreesToRadians((lat1 + lat2) / 2));
    const double y = qDegreesToRadians(lat2 - lat1);
    return 6371000.0 * qSqrt(x * x + y * y);
}

BackendReply reverse(const DemoData &data, const RecordedRequest &request) {
    const QUrlQuery query(request.query);
    bool latOk = false;
    bool lonOk = false;
    const double latitude = query.queryItemValue(QStringLiteral("lat")).toDouble(&latOk);
    const double longitude = query.queryItemValue(QStringLiteral("lon")).toDouble(&lonOk);
    if (!latOk || !lonOk)
        return BackendReply::json(
            QJsonObject{{QStringLiteral("error"), QStringLiteral("Invalid coordinates")}}, 400);

    // The demo device's route (the replayed position file) and every demo store.
    QList<DemoPlace> places{{30.27408, 120.15507, QStringLiteral("浙江省杭州市拱墅区"),
                             QStringLiteral("体育场路"), QStringLiteral("218号")}};
    // Stores come after the fixed route point; only a strictly smaller distance replaces the best,
    // so on a tie the earlier place, the route point first, wins.
    for (const DemoAccount &account : data.accounts())
        places << placeOf(account);
    const DemoPlace *nearest = nullptr;
    // Places count only when strictly closer than 3000 m; a point 3 km or more from all of them
    // gets the "Unable to geocode" reply.
    double best = 3000; // metres
    for (const DemoPlace &place : std::as_const(places)) {
        const double distance = distanceMetres(latitude, longitude, place.latitude, place.longitude);
        if (distance < best) {
            best = distance;
            // Points into places, which is not changed after this loop, so the pointer stays
            // valid.
            nearest = &place;
        }
    }
    // Logs only whether a place was found, never the coordinates.
    qInfo().noquote()
        << QStringLiteral("/reverse %1").arg(nearest ? QStringLiteral("found") : QStringLiteral("none"));
    // No place found answers status 200 with an "error" key, unlike the 400 for unreadable
    // coordinates.
    if (!nearest)
        return BackendReply::json(
            QJsonObject{{QStringLiteral("error"), QStringLiteral("Unable to geocode")}});
    const QJsonObject address{{QStringLiteral("road"), nearest->road},
                              {QStringLiteral("house_number"), nearest->number},
                              {QStringLiteral("country"), QStringLiteral("中国")}};
    // Echoes the requested coordinates with seven decimals; "display_name" is the area text alone,
    // with the road and number only under "address".
    return BackendReply::json(QJsonObject{{QStringLiteral("lat"), QString::number(latitude, 'f', 7)},
                                          {QStringLiteral("lon"), QString::number(longitude, 'f', 7)},
                                          {QStringLiteral("display_name"), nearest->area},
                                          {QStringLiteral("address"), address}});
}

} // namespace

void installLocationEndpoints(FakeBackend &backend, DemoData &data) {
    // "gpsLan" carries the latitude and "gpsLon" the longitude, six decimals each; there is no
    // userType check here, unlike the update below.
    backend.setHandler(QStringLiteral("/mt/getLonAndLan"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           const DemoAccount *account = data.findById(
                               LegacyNumber::longLongValue(text(request, QStringLiteral("userid"))));
                           if (!account)
                               return fail(QStringLiteral("用户不存在"));
                           return success(QJsonObject{
                               {QStringLiteral("gpsLan"), QString::number(account->storeLatitude, 'f', 6)},
                               {QStringLiteral("gpsLon"), QString::number(account->storeLongitude, 'f', 6)}});
                       }));

    backend.setHandler(QStringLiteral("/mt/updateLongitudeLatitude"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           DemoAccount *account = data.findById(
                               LegacyNumber::longLongValue(text(request, QStringLiteral("userid"))));
                           if (!account || account->userType != QLatin1String("2"))
                               return fail(QStringLiteral("终端信息不存在"));
                           bool latOk = false;
                           bool lonOk = false;
                           const double latitude = text(request, QStringLiteral("latitude")).toDouble(&latOk);
                           const double longitude =
                               text(request, QStringLiteral("longitude")).toDouble(&lonOk);
                           // Rejects unreadable numbers, values beyond ±90/±180 and exactly 0,0:
                           // latitude 91 or "abc" fails, while latitude 0 with a nonzero longitude
                           // passes.
                           if (!latOk || !lonOk || qAbs(latitude) > 90 || qAbs(longitude) > 180 ||
                               (latitude == 0 && longitude == 0))
                               return fail(QStringLiteral("坐标不正确,请重新定位!"));
                           // Written in place on the shared account, so "/mt/getLonAndLan",
                           // "/reverse" and later logins see the new position for the rest of the
                           // run.
                           account->storeLatitude = latitude;
                           account->storeLongitude = longitude;
                           return success(QJsonObject{{QStringLiteral("msg"), QStringLiteral("提交成功")}});
                       }));

    // No signing guard and no log of status: only reverse's own found/none line is written.
    backend.setHandler(QStringLiteral("/reverse"),
                       [&data](const RecordedRequest &request) { return reverse(data, request); });
}
