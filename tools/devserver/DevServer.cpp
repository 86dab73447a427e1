/*
 * Assembles the development back end: one FakeBackend and one DemoData shared by every endpoint
 * group, a 404 fallback, and a hook that discards each recorded request. The constructor installs
 * everything, and listen only starts serving.
 */
#include "DevServer.h"

#include "AssistantEndpoints.h"
#include "EndpointHelpers.h"
#include "HomeEndpoints.h"
#include "LocationEndpoints.h"
#include "LoginEndpoints.h"
#include "MallEndpoints.h"
#include "MessageEndpoints.h"
#include "PasswordEndpoints.h"
#include "PointsEndpoints.h"
#include "ProfileEndpoints.h"
#include "RegistrationEndpoints.h"
#include "ScanEndpoints.h"
#include "SettingsEndpoints.h"
#include "WebEndpoints.h"

#include <QDebug>

DevServer::DevServer(const AppConfig &config)
    : m_backend(config) {
    installLoginEndpoints(m_backend, m_data);
    installScanEndpoints(m_backend, m_data);
    installHomeEndpoints(m_backend, m_data);
    installPasswordEndpoints(m_backend, m_data);
    installLocationEndpoints(m_backend, m_data);
    installRegistrationEndpoints(m_backend, m_data);
    // The points state returned here is passed to the mall endpoints, so both groups work on the
    // same points data.
    const auto points = installPointsEndpoints(m_backend, m_data);
    installAssistantEndpoints(m_backend, m_data);
    installMessageEndpoints(m_backend);
    installWebEndpoints(m_backend, m_data);
    installSettingsEndpoints(m_backend, m_data);
    installMallEndpoints(m_backend, m_data, points);
    installProfileEndpoints(m_backend, m_data);
    // Any path no endpoint serves is logged and answered with 404.
    m_backend.setFallbackHandler([](const RecordedRequest &request) {
        qInfo().noquote() << QStringLiteral("%1 404 (not served yet)").arg(request.path);
        return BackendReply::raw(404, "not served by the development back end");
    });
    // Requests are answered, not kept: the server may run for long.
    QObject::connect(
        &m_backend, &FakeBackend::requestReceived, &m_backend, [this] { m_backend.clearRequests(); },
        Qt::QueuedConnection);
}

// Forwards to the backend and returns whether binding succeeded.
bool DevServer::listen(const QHostAddress &address, quint16 port) {
    return m_backend.listen(address, port);
}
