#pragma once

#include "tests/support/backend/FakeBackend.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

struct DemoAccount;
class DemoData;

// What every endpoint of the development back end does alike.
namespace EndpointHelpers {

// The reply envelopes.
BackendReply success(QJsonObject payload = {});
BackendReply fail(const QString &message);
BackendReply error(const QString &message);

// What an endpoint takes: the form field(s) that may carry the request envelope and the signing-header
// variant. A request that sends another field or variant is answered with HTTP 400 and a log line, so a
// client sending the wrong one shows at once.
struct Envelope {
    QStringList fields;
    RecordedRequest::SignVariant sign = RecordedRequest::SignVariant::LoginSuccess;
};
// Signed with the header made after login / before login (login, registration, password reset, version
// checks); "parm" unless the endpoint names its own field(s).
Envelope afterLogin(const QStringList &fields = {QStringLiteral("parm")});
Envelope beforeLogin(const QStringList &fields = {QStringLiteral("parm")});

// Why a request does not match what its endpoint takes; empty when it matches.
QString mismatch(const Envelope &expected, const RecordedRequest &request);

// A request whose envelope did not decrypt or whose signing header is missing or wrong gets this answer;
// nullopt when the request is sound.
std::optional<BackendReply> refuseUnsigned(const RecordedRequest &request);

// A request field read as text (numbers give their decimal text).
QString text(const RecordedRequest &request, const QString &field);

// The demo account a request names by its id in the given field; nullptr for an unknown one.
DemoAccount *requestUser(DemoData &data, const RecordedRequest &request, const QString &field);
const DemoAccount *requestUser(const DemoData &data, const RecordedRequest &request, const QString &field);

// The page a list request asks for ("currentPage"), the first when it asks for none or less.
int currentPage(const RecordedRequest &request);

// A mobile number as the forms take it: 11 digits, the first a 1.
bool isPhone(const QString &text);

// Points or yuan as the back end writes them, with two decimals ("12.50").
QString figure(double value);

// Wraps a handler so that requests of another envelope field or signing-header variant get HTTP 400 and
// unsound ones (not decrypted, wrong signature) "error"; logs the path with the outcome (never bodies).
FakeBackend::Handler signedEndpoint(const Envelope &expected, FakeBackend::Handler handler);
// The same, for the endpoints that refuse an unsound request with "fail" (and the same message).
FakeBackend::Handler signedEndpointFailing(const Envelope &expected, FakeBackend::Handler handler);

} // namespace EndpointHelpers
