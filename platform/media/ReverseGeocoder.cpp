/*
 * Turns a coordinate into an address through a reverse lookup at the configured geocoder URL, in
 * the query format of Nominatim. reverseGeocode() builds the query and sends it through
 * CappedReply with a byte limit. onFinished() drops replies that failed or were stopped by the
 * cap, and parseReply() fills a ReverseGeocodeResult from the JSON. reGeocodeSearchDone is emitted
 * only when parsing succeeds; a failure emits nothing.
 */
#include "ReverseGeocoder.h"

#include "core/AppConfig.h"
#include "core/CappedReply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace {
// Nominatim has no radius: the zoom level picks how fine the answer is (18 a building, 17 a street).
int zoomForRadius(int radius) {
    // For example, a radius of 50 gives zoom 18 and a radius of 500 gives zoom 17.
    return radius <= 100 ? 18 : 17;
}
} // namespace

ReverseGeocoder::ReverseGeocoder(const QString &serviceKey, QObject *parent)
    : QObject(parent)
    , m_serviceKey(serviceKey)
    , m_endpoint(AppConfig::current().geocoderUrl)
    , m_manager(new QNetworkAccessManager(this)) {}

void ReverseGeocoder::reverseGeocode(double latitude, double longitude, int radius, bool extensions) {
    QUrl url(m_endpoint);
    // With no valid endpoint configured, nothing is sent and no signal follows.
    if (!url.isValid() || url.isEmpty())
        return;
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    // Six decimals keep the position to about a tenth of a metre.
    query.addQueryItem(QStringLiteral("lat"), QString::number(latitude, 'f', 6));
    query.addQueryItem(QStringLiteral("lon"), QString::number(longitude, 'f', 6));
    query.addQueryItem(QStringLiteral("zoom"), QString::number(zoomForRadius(radius)));
    query.addQueryItem(QStringLiteral("addressdetails"),
                       extensions ? QStringLiteral("1") : QStringLiteral("0"));
    if (!m_serviceKey.isEmpty())
        query.addQueryItem(QStringLiteral("key"), m_serviceKey);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    CappedReply::Limits limits;
    limits.maxBytes = MaxReplyBytes;
    CappedReply *body = CappedReply::get(m_manager, request, limits);
    // The reply is handled when it finishes, with its CappedReply, which holds the body and the
    // reason it stopped.
    connect(body->reply(), &QNetworkReply::finished, this, [this, body] { onFinished(body); });
}

bool ReverseGeocoder::parseReply(const QByteArray &body, ReverseGeocodeResult *result) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    // A reply with an "error" member is treated as having no address.
    if (object.contains(QStringLiteral("error")))
        return false;
    const QString formatted = object.value(QStringLiteral("display_name")).toString();
    if (formatted.isEmpty())
        return false;
    const QJsonObject address = object.value(QStringLiteral("address")).toObject();
    // Each string from the server is cut to MaxAddressLength. Street and number are empty when the
    // address object lacks them.
    result->formattedAddress = formatted.left(MaxAddressLength);
    result->street = address.value(QStringLiteral("road")).toString().left(MaxAddressLength);
    result->number = address.value(QStringLiteral("house_number")).toString().left(MaxAddressLength);
    return true;
}

void ReverseGeocoder::onFinished(CappedReply *body) {
    QNetworkReply *reply = body->reply();
    reply->deleteLater();
    // A network error and a reply stopped by the cap, such as one over MaxReplyBytes, both end
    // silently.
    if (reply->error() != QNetworkReply::NoError || body->stop() != CappedReply::Stop::None)
        return;
    ReverseGeocodeResult result;
    if (parseReply(body->takeBody(), &result))
        emit reGeocodeSearchDone(result);
}
