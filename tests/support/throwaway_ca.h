#pragma once

// A certificate authority made for one test with the openssl command, and a server certificate it signed for
// 127.0.0.1 and localhost. Nothing is trusted outside the test that made it.

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace mesavo::test {

class ThrowawayCa {
public:
    // Throws std::runtime_error when openssl is missing or fails.
    ThrowawayCa();
    const QSslCertificate& caCertificate() const { return m_ca; }
    const QSslCertificate& serverCertificate() const { return m_serverCert; }
    const QSslKey& serverKey() const { return m_serverKey; }

private:
    QTemporaryDir m_dir;
    QSslCertificate m_ca;
    QSslCertificate m_serverCert;
    QSslKey m_serverKey;
};

} // namespace mesavo::test
