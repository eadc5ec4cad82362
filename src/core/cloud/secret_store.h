#pragma once

// The protected key/value store for secrets (refresh tokens, device records, PINs): the keyring, or a file
// only the user can read when no keyring answers. Never the preference store.

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace mesavo::cloud {

// What is kept and where it goes when the keyring is away: the caller names both.
struct SecretKey {
    QString name;         // the keyring entry
    QString fallbackFile; // a file name in the fallback folder
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when nothing is stored. Throws std::runtime_error when the store cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(SecretKey key) = 0;
    virtual QCoro::Task<void> write(SecretKey key, QString value) = 0;
    virtual QCoro::Task<void> remove(SecretKey key) = 0;
};

// Files of mode 0600 in one folder, one per key.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(QString folder);
    QCoro::Task<std::optional<QString>> read(SecretKey key) override;
    QCoro::Task<void> write(SecretKey key, QString value) override;
    QCoro::Task<void> remove(SecretKey key) override;

    // The same, synchronously; throw std::runtime_error.
    std::optional<QString> readNow(const SecretKey& key) const;
    void writeNow(const SecretKey& key, const QString& value) const;
    void removeNow(const SecretKey& key) const;
    QString filePath(const SecretKey& key) const;

private:
    QString m_folder;
};

// The keyring (Secret Service). When no keyring answers, the fallback file of the key in the application-data
// folder (or the given folder), with one warning per store.
class KeychainSecretStore : public SecretStore {
public:
    using LogSink = std::function<void(const QString&)>;
    explicit KeychainSecretStore(LogSink warn = {}, QString fallbackFolder = {});
    QCoro::Task<std::optional<QString>> read(SecretKey key) override;
    QCoro::Task<void> write(SecretKey key, QString value) override;
    QCoro::Task<void> remove(SecretKey key) override;

    static KeychainSecretStore& instance();

private:
    void warnFallback(const QString& reason);
    LogSink m_warn;
    FileSecretStore m_fallback;
    bool m_warned = false;
};

// Kept in memory only; for tests and for runs that must leave nothing behind.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(SecretKey key) override;
    QCoro::Task<void> write(SecretKey key, QString value) override;
    QCoro::Task<void> remove(SecretKey key) override;
    const QHash<QString, QString>& entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
};

} // namespace mesavo::cloud
