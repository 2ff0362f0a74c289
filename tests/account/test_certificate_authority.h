// A certificate authority made fresh for each test run (OpenSSL, in memory, nothing on disk),
// and a server certificate it signs for 127.0.0.1 and localhost.
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace vaylo::test {

class TestCertificateAuthority {
public:
    TestCertificateAuthority();

    const QSslCertificate& caCertificate() const { return m_caCertificate; }
    const QSslCertificate& serverCertificate() const { return m_serverCertificate; }
    const QSslKey& serverKey() const { return m_serverKey; }

    // TLS settings for the server side.
    QSslConfiguration serverConfiguration() const;
    // TLS settings for a client that trusts this CA only.
    QSslConfiguration clientConfiguration() const;

private:
    QSslCertificate m_caCertificate;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
};

// The authority of the whole test program (made on first use).
const TestCertificateAuthority& testAuthority();

}  // namespace vaylo::test
