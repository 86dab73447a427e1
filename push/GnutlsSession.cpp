/*
 * Implements gloox's TLS interface on GnuTLS over an in-memory transport rather than a socket.
 * Encrypted bytes gloox receives are appended to m_received by decrypt(), and GnuTLS takes them
 * from there through pull(); what GnuTLS writes goes out through push() to the handler's
 * handleEncryptedData(). decrypt() drives the handshake across as many pieces as it needs, then
 * reads records and hands the plaintext to handleDecryptedData(). init() must succeed before any
 * traffic, and handshake() calls it when needed; cleanup() frees the session and credentials and
 * resets every flag, so init() can run again.
 */
#include "push/GnutlsSession.h"

#include <gloox/tlshandler.h>

#include <gnutls/x509.h>

#include <cerrno>
#include <cstring>

GnutlsSession::GnutlsSession(gloox::TLSHandler *handler, const std::string &server)
    : gloox::TLSBase(handler, server) {}

GnutlsSession::~GnutlsSession() {
    cleanup();
}

// Returns at once when already valid, so a second call allocates nothing. A non-empty cacerts list
// replaces the stored one; an empty list keeps what setCACerts() stored. The client key and
// certificate arguments are ignored.
bool GnutlsSession::init(const std::string &, const std::string &, const gloox::StringList &cacerts) {
    if (m_valid)
        return true;
    if (!cacerts.empty())
        m_cacerts = cacerts;
    if (gnutls_certificate_allocate_credentials(&m_credentials) < 0) {
        m_credentials = nullptr;
        return false;
    }
    // The system store is loaded first, then each stored CA file, read as PEM.
    gnutls_certificate_set_x509_system_trust(m_credentials);
    for (const std::string &file : m_cacerts)
        gnutls_certificate_set_x509_trust_file(m_credentials, file.c_str(), GNUTLS_X509_FMT_PEM);

    if (gnutls_init(&m_session, GNUTLS_CLIENT) < 0) {
        m_session = nullptr;
        // Frees the credentials already allocated above; m_session was reset first, so no deinit
        // runs on a session that was never created.
        cleanup();
        return false;
    }
    if (gnutls_set_default_priority(m_session) < 0 ||
        gnutls_credentials_set(m_session, GNUTLS_CRD_CERTIFICATE, m_credentials) < 0 ||
        gnutls_server_name_set(m_session, GNUTLS_NAME_DNS, m_server.data(), m_server.size()) < 0) {
        cleanup();
        return false;
    }
    // The transport pointer is this object, so the static callbacks reach this session's buffer
    // and handler.
    gnutls_transport_set_ptr(m_session, this);
    gnutls_transport_set_push_function(m_session, &GnutlsSession::push);
    gnutls_transport_set_pull_function(m_session, &GnutlsSession::pull);
    // Without this GnuTLS would wait on the transport pointer as if it were a socket.
    gnutls_transport_set_pull_timeout_function(m_session, &GnutlsSession::pullTimeout);
    m_valid = true;
    return true;
}

void GnutlsSession::cleanup() {
    if (m_session) {
        gnutls_deinit(m_session);
        m_session = nullptr;
    }
    if (m_credentials) {
        gnutls_certificate_free_credentials(m_credentials);
        m_credentials = nullptr;
    }
    m_received.clear();
    m_secure = false;
    m_valid = false;
    m_handshakeDone = false;
}

ssize_t GnutlsSession::push(gnutls_transport_ptr_t self, const void *data, size_t size) {
    auto *session = static_cast<GnutlsSession *>(self);
    if (session->m_handler)
        session->m_handler->handleEncryptedData(session, std::string(static_cast<const char *>(data), size));
    // Reports every byte as written, so GnuTLS never retries a partial send.
    return ssize_t(size);
}

ssize_t GnutlsSession::pull(gnutls_transport_ptr_t self, void *data, size_t size) {
    auto *session = static_cast<GnutlsSession *>(self);
    // With nothing buffered, EAGAIN makes GnuTLS return GNUTLS_E_AGAIN instead of waiting, and the
    // caller stops until the next piece arrives.
    if (session->m_received.empty()) {
        gnutls_transport_set_errno(session->m_session, EAGAIN);
        return -1;
    }
    // For example, with 100 bytes buffered and a request for 5, five bytes are copied and 95 stay
    // buffered.
    const size_t taken = std::min(size, session->m_received.size());
    std::memcpy(data, session->m_received.data(), taken);
    session->m_received.erase(0, taken);
    return ssize_t(taken);
}

int GnutlsSession::pullTimeout(gnutls_transport_ptr_t self, unsigned int) {
    // Never waits: it answers 1 when bytes are buffered and 0 otherwise.
    return static_cast<GnutlsSession *>(self)->m_received.empty() ? 0 : 1;
}

bool GnutlsSession::handshake() {
    if (!m_valid && !init())
        return false;
    const int rc = gnutls_handshake(m_session);
    // The handshake is unfinished but has not failed; decrypt() calls this again with the next
    // piece.
    if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED)
        return true; // more from the server first
    if (rc < 0) {
        fail();
        return false;
    }
    finishHandshake();
    return true;
}

void GnutlsSession::finishHandshake() {
    m_handshakeDone = true;
    m_secure = true;
    unsigned int status = 0;
    m_certInfo = gloox::CertInfo();
    m_certInfo.status = gloox::CertOk;
    // A failed verification call counts as an invalid certificate. The check also matches the
    // certificate against m_server.
    if (gnutls_certificate_verify_peers3(m_session, m_server.c_str(), &status) < 0)
        status = GNUTLS_CERT_INVALID;
    if (status & GNUTLS_CERT_INVALID)
        m_certInfo.status |= gloox::CertInvalid;
    if (status & GNUTLS_CERT_SIGNER_NOT_FOUND)
        m_certInfo.status |= gloox::CertSignerUnknown;
    if (status & GNUTLS_CERT_REVOKED)
        m_certInfo.status |= gloox::CertRevoked;
    if (status & GNUTLS_CERT_EXPIRED)
        m_certInfo.status |= gloox::CertExpired;
    if (status & GNUTLS_CERT_NOT_ACTIVATED)
        m_certInfo.status |= gloox::CertNotActive;
    if (status & GNUTLS_CERT_UNEXPECTED_OWNER)
        m_certInfo.status |= gloox::CertWrongPeer;
    if (status & GNUTLS_CERT_SIGNER_NOT_CA)
        m_certInfo.status |= gloox::CertSignerNotCa;
    // The chain is reported as good only when GnuTLS set no status flag at all.
    m_certInfo.chain = status == 0;
    m_certInfo.server = m_server;
    if (const char *protocol = gnutls_protocol_get_name(gnutls_protocol_get_version(m_session)))
        m_certInfo.protocol = protocol;
    if (const char *cipher = gnutls_cipher_get_name(gnutls_cipher_get(m_session)))
        m_certInfo.cipher = cipher;
    if (m_handler)
        m_handler->handleHandshakeResult(this, true, m_certInfo);
}

void GnutlsSession::fail() {
    m_secure = false;
    m_certInfo = gloox::CertInfo();
    m_certInfo.status = gloox::CertInvalid;
    if (m_handler)
        m_handler->handleHandshakeResult(this, false, m_certInfo);
}

bool GnutlsSession::encrypt(const std::string &data) {
    if (!m_secure || !m_session)
        return false;
    size_t sent = 0;
    // GNUTLS_E_AGAIN is retried at once, since push() always takes everything it is given.
    while (sent < data.size()) {
        const ssize_t rc = gnutls_record_send(m_session, data.data() + sent, data.size() - sent);
        if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED)
            continue;
        if (rc < 0)
            return false;
        sent += size_t(rc);
    }
    return true;
}

int GnutlsSession::decrypt(const std::string &data) {
    if (!m_session)
        return 0;
    m_received += data;
    // Bytes that complete the handshake may already hold application records, so readRecords()
    // runs in the same call. Every byte is always reported as consumed, because all of it is now
    // buffered.
    if (!m_handshakeDone) {
        handshake();
        if (!m_handshakeDone)
            return int(data.size());
    }
    readRecords();
    return int(data.size());
}

void GnutlsSession::readRecords() {
    // 16384 bytes is the largest plaintext a TLS record can carry.
    char buffer[16384];
    while (m_session) {
        const size_t before = m_received.size();
        const ssize_t rc = gnutls_record_recv(m_session, buffer, sizeof buffer);
        if (rc > 0) {
            if (m_handler)
                m_handler->handleDecryptedData(this, std::string(buffer, size_t(rc)));
            continue;
        }
        // A record that holds no data (a TLS 1.3 session ticket) also answers "again": go on while
        // records are left and GnuTLS takes from them.
        const bool again = rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED;
        // Reading continues only when this round consumed buffered bytes. Leftover bytes that were
        // not consumed are a partial record waiting for more input, and retrying on them would
        // loop forever.
        if (again && !m_received.empty() && m_received.size() < before)
            continue;
        return; // all read, or a fatal record error (the server's close follows)
    }
}
