#pragma once

#include "tests/support/backend/FakeBackend.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What every endpoint of the development back end does alike.
namespace EndpointHelpers {

// The reply envelopes.
BackendReply success(QJsonObject payload = {});
BackendReply fail(const QString &message);
BackendReply error(const QString &message);

// A request whose envelope did not decrypt or whose signing header is missing or wrong gets this answer;
// nullopt when the request is sound.
std::optional<BackendReply> refuseUnsigned(const RecordedRequest &request);

// A request field read as text (numbers give their decimal text).
QString text(const RecordedRequest &request, const QString &field);

// Wraps a handler so that unsound requests never reach it, and logs the path with the outcome (never bodies).
FakeBackend::Handler signedEndpoint(FakeBackend::Handler handler);
// The same, for the endpoints that refuse an unsound request with "fail" (and the same message).
FakeBackend::Handler signedEndpointFailing(FakeBackend::Handler handler);

} // namespace EndpointHelpers
