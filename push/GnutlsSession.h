#pragma once

#include <gloox/tlsbase.h>

#include <gnutls/gnutls.h>

#include <string>

// The TLS layer of one push connection, on GnuTLS: the session, its credentials and the trust list belong to
// this object and are all released with it (or by cleanup()), so reconnecting keeps no memory behind.
// Trust: the system's CA store plus the CA files given; the server certificate must name the XMPP domain.
// Data flows through gloox: encrypted bytes go to the handler, received bytes come in through decrypt().
class GnutlsSession : public gloox::TLSBase {
public:
    GnutlsSession(gloox::TLSHandler *handler, const std::string &server);
    ~GnutlsSession() override;

    GnutlsSession(const GnutlsSession &) = delete;
    GnutlsSession &operator=(const GnutlsSession &) = delete;

    bool init(const std::string &clientKey = gloox::EmptyString,
              const std::string &clientCerts = gloox::EmptyString,
              const gloox::StringList &cacerts = gloox::StringList()) override;
    bool encrypt(const std::string &data) override;
    int decrypt(const std::string &data) override;
    void cleanup() override;
    bool handshake() override;
    void setCACerts(const gloox::StringList &cacerts) override { m_cacerts = cacerts; }
    void setClientCert(const std::string &, const std::string &) override {}

private:
    static ssize_t push(gnutls_transport_ptr_t self, const void *data, size_t size);
    static ssize_t pull(gnutls_transport_ptr_t self, void *data, size_t size);
    static int pullTimeout(gnutls_transport_ptr_t self, unsigned int milliseconds);
    void readRecords();
    void finishHandshake();
    void fail();

    gnutls_session_t m_session = nullptr;
    gnutls_certificate_credentials_t m_credentials = nullptr;
    std::string m_received; // encrypted bytes not yet taken by GnuTLS
    bool m_handshakeDone = false;
};
