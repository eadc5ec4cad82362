/*
 * Builds a short-lived certificate chain by running the openssl command inside a temporary folder.
 * The constructor does all of it in a fixed order: the extensions file, the self-signed authority,
 * the server's key and signing request, then the certificate the authority signs. The results are
 * loaded into Qt objects last, and a failing step throws, so a constructed object holds non-null
 * certificates and a non-null key.
 */
#include "support/throwaway_ca.h"

#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace mesavo::test {

namespace {

void runOpenssl(const QString& dir, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A program that cannot start also makes waitForFinished return false; the merged channels put
    // openssl's error output into the message.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAll().toStdString());
}

QByteArray readCaFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace

ThrowawayCa::ThrowawayCa()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString dir = m_dir.path();
    {
        // The inner scope closes the file, which flushes its buffer before openssl reads it.
        QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
        if (!ext.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the extensions file");
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    }
    runOpenssl(dir, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                     "-days", "2", "-subj", "/CN=Throwaway Test CA"});
    // -nodes leaves the key unencrypted, so QSslKey can load it without a passphrase.
    runOpenssl(dir, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                     "-subj", "/CN=127.0.0.1"});
    runOpenssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
    m_ca = QSslCertificate(readCaFile(m_dir.filePath(QStringLiteral("ca.pem"))), QSsl::Pem);
    m_serverCert = QSslCertificate(readCaFile(m_dir.filePath(QStringLiteral("server.pem"))), QSsl::Pem);
    m_serverKey = QSslKey(readCaFile(m_dir.filePath(QStringLiteral("server.key"))), QSsl::Rsa, QSsl::Pem);
    if (m_ca.isNull() || m_serverCert.isNull() || m_serverKey.isNull())
        throw std::runtime_error("openssl wrote unreadable files");
}

} // namespace mesavo::test
