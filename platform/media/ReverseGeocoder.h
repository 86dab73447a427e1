#pragma once

#include <QObject>
#include <QString>

#include <QMetaType>

class QNetworkAccessManager;
class CappedReply;

// What a reverse-geocoding reply says of a point.
struct ReverseGeocodeResult {
    QString formattedAddress;
    QString street;
    QString number;
};

// A client of a Nominatim-style "/reverse" JSON endpoint, whose address is the configuration's geocoder URL.
// Replies arrive on the main thread as reGeocodeSearchDone; a reply without a result (an error object, no
// address, not JSON, a failed request, more than MaxReplyBytes, past the readers' deadline) is dropped.
// Pending requests go with the geocoder.
class ReverseGeocoder : public QObject {
    Q_OBJECT
public:
    // A reply describes one point in a few kilobytes.
    static constexpr qint64 MaxReplyBytes = 64 * 1024;
    // Each text of a result is cut to this many characters: far more than a street address has.
    static constexpr int MaxAddressLength = 256;

    // An empty url takes the configuration's; an empty key sends none.
    explicit ReverseGeocoder(const QString &serviceKey = {}, QObject *parent = nullptr);

    void setEndpoint(const QString &url) { m_endpoint = url; }
    QString endpoint() const { return m_endpoint; }

    // radius in metres around the point; extensions asks for the address parts.
    void reverseGeocode(double latitude, double longitude, int radius = 100, bool extensions = true);

    // The result of a reply body; false when it carries none.
    static bool parseReply(const QByteArray &body, ReverseGeocodeResult *result);

signals:
    void reGeocodeSearchDone(const ReverseGeocodeResult &result);

private:
    void onFinished(CappedReply *body);

    QString m_serviceKey;
    QString m_endpoint;
    QNetworkAccessManager *m_manager;
};
Q_DECLARE_METATYPE(ReverseGeocodeResult)
