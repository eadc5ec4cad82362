/*
 * Keeps secrets in the system keyring, in owner-only files or in memory, behind one read, write
 * and remove interface. The keyring store starts a job, waits up to ten seconds for its finished
 * signal, and turns to its file store when the wait runs out or the error means no usable keyring;
 * other failures are thrown. A read also looks in the file when the keyring has no entry. A
 * successful keyring write clears that file, so that an old copy does not resurface.
 */
#include "cloud/secret_store.h"
#include "state/signal_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QDebug>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace mesavo::cloud {

namespace {

constexpr const char* kSecretKeychainService = "com.mesavo.desktop";
// A keyring that does not answer by then counts as absent.
constexpr std::chrono::milliseconds kSecretKeyringTimeout{10000};

// Decides which errors send the caller to the fallback file. OtherError is a catch-all and counts
// as no keyring here; a refusal such as AccessDenied does not, so it reaches the caller as an
// exception.
bool secretKeyringUnavailable(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError;
}

} // namespace

FileSecretStore::FileSecretStore(QString folder) : m_folder(std::move(folder)) {}

QString FileSecretStore::filePath(const SecretKey& key) const
{
    const QString name = key.fallbackFile.isEmpty() ? key.name : key.fallbackFile;
    // The name must stay a plain file in the folder: "a/b", ".." and ".x" all throw here, before
    // any file is touched. The check also covers key.name when it replaces an empty fallbackFile.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        throw std::runtime_error("secret store: invalid key file name");
    return QDir(m_folder).filePath(name);
}

std::optional<QString> FileSecretStore::readNow(const SecretKey& key) const
{
    QFile file(filePath(key));
    // A missing file means nothing is stored, while a file that exists but cannot be opened is an
    // error, so callers can tell the two apart.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    return QString::fromUtf8(file.readAll());
}

void FileSecretStore::writeNow(const SecretKey& key, const QString& value) const
{
    const QString path = filePath(key);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit(), so a failure at any step
    // below leaves the previous secret in place.
    QSaveFile file(path);
    // The temporary file gets the final permissions before any byte of the secret is written to it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(value.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

void FileSecretStore::removeNow(const SecretKey& key) const
{
    const QString path = filePath(key);
    // Removing an absent file succeeds; the keyring store relies on this, since it calls
    // removeNow() after each successful write.
    if (QFile::exists(path) && !QFile::remove(path))
        throw std::runtime_error("secret store: the file cannot be removed");
}

QCoro::Task<std::optional<QString>> FileSecretStore::read(SecretKey key) { co_return readNow(key); }

QCoro::Task<void> FileSecretStore::write(SecretKey key, QString value)
{
    writeNow(key, value);
    co_return;
}

QCoro::Task<void> FileSecretStore::remove(SecretKey key)
{
    removeNow(key);
    co_return;
}

// An empty folder means the application-data location, resolved once here. That path depends on
// the application's name, so the name must be set before the store is built, which includes the
// first instance() call.
KeychainSecretStore::KeychainSecretStore(LogSink warn, QString fallbackFolder)
    : m_warn(std::move(warn)),
      m_fallback(fallbackFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                          : std::move(fallbackFolder))
{
}

KeychainSecretStore& KeychainSecretStore::instance()
{
    static KeychainSecretStore store;
    return store;
}

void KeychainSecretStore::warnFallback(const QString& reason)
{
    if (m_warned)
        return;
    m_warned = true;
    const QString line = QStringLiteral("⚠️ Chaveiro do sistema indisponível (%1); segredos guardados em arquivo legível só pelo usuário").arg(reason);
    qWarning().noquote() << "[SecretStore]" << line;
    if (m_warn)
        m_warn(line);
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(SecretKey key)
{
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kSecretKeychainService));
    job->setAutoDelete(true);
    job->setKey(key.name);
    job->start();
    // After a timeout this coroutine no longer touches the job, which deletes itself once it
    // finishes.
    const auto finished = co_await awaitSignal(job, &QKeychain::Job::finished, {.limit = kSecretKeyringTimeout});
    if (!finished) {
        warnFallback(QStringLiteral("sem resposta"));
        co_return m_fallback.readNow(key);
    }
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError)
        co_return job->textData();
    if (error == QKeychain::EntryNotFound)
        co_return m_fallback.readNow(key); // kept while the keyring was away
    if (!secretKeyringUnavailable(error))
        throw std::runtime_error(job->errorString().toStdString());
    warnFallback(job->errorString());
    co_return m_fallback.readNow(key);
}

QCoro::Task<void> KeychainSecretStore::write(SecretKey key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kSecretKeychainService));
    job->setAutoDelete(true);
    job->setKey(key.name);
    job->setTextData(value);
    job->start();
    const auto finished = co_await awaitSignal(job, &QKeychain::Job::finished, {.limit = kSecretKeyringTimeout});
    if (!finished) {
        warnFallback(QStringLiteral("sem resposta"));
        m_fallback.writeNow(key, value);
        co_return;
    }
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError) {
        m_fallback.removeNow(key); // the keyring holds it now
        co_return;
    }
    if (!secretKeyringUnavailable(error))
        throw std::runtime_error(job->errorString().toStdString());
    warnFallback(job->errorString());
    m_fallback.writeNow(key, value);
}

QCoro::Task<void> KeychainSecretStore::remove(SecretKey key)
{
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kSecretKeychainService));
    job->setAutoDelete(true);
    job->setKey(key.name);
    job->start();
    const auto finished = co_await awaitSignal(job, &QKeychain::Job::finished, {.limit = kSecretKeyringTimeout});
    // No answer, no entry and no usable keyring all go on to the file removal; another error
    // throws first and leaves the file as it was.
    if (!finished)
        warnFallback(QStringLiteral("sem resposta"));
    else if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound
             && !secretKeyringUnavailable(job->error()))
        throw std::runtime_error(job->errorString().toStdString());
    m_fallback.removeNow(key); // a copy kept while the keyring was away goes too
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(SecretKey key)
{
    // Entries are found by key.name alone, so two keys that differ only in fallbackFile share one
    // value.
    const auto it = m_entries.constFind(key.name);
    if (it == m_entries.constEnd())
        co_return std::nullopt;
    co_return QString(*it);
}

QCoro::Task<void> MemorySecretStore::write(SecretKey key, QString value)
{
    m_entries.insert(key.name, value);
    co_return;
}

QCoro::Task<void> MemorySecretStore::remove(SecretKey key)
{
    m_entries.remove(key.name);
    co_return;
}

} // namespace mesavo::cloud
