/*
 * Keeps identifiers in the preference store, making one at random only when reading finds none.
 * The store id and the desktop installation id take this same path and differ only in key and
 * prefix, so later calls return what the first one stored.
 */
#include "support/identity/store_identity_service.h"

#include "state/store/preference_store.h"

#include <QRandomGenerator>

namespace mesavo::support {

namespace {

std::optional<QString> readIdentifier(const PreferenceStore& store, const char* key)
{
    // A missing key and a value of spaces alone both become empty text here, so either leads to a
    // new identifier.
    const QString stored = store.getString(QString::fromLatin1(key)).value_or(QString()).trimmed();
    if (stored.isEmpty())
        return std::nullopt;
    return stored;
}

QString getOrCreateIdentifier(PreferenceStore& store, const char* key, const QString& prefix)
{
    if (auto stored = readIdentifier(store, key))
        return *stored;
    const QString id = newRandomIdentifier(prefix);
    store.setString(QString::fromLatin1(key), id);
    return id;
}

} // namespace

QString newRandomIdentifier(const QString& prefix)
{
    // Left uninitialised because the loop below overwrites all 24 bytes, each with a value from 0
    // to 255.
    QByteArray bytes(24, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return prefix + QString::fromLatin1(bytes.toHex());
}

QString StoreIdentityService::getOrCreateStoreId() const
{
    return getOrCreateIdentifier(m_store, kStoreIdKey, QStringLiteral("store_"));
}

std::optional<QString> StoreIdentityService::readStoreId() const { return readIdentifier(m_store, kStoreIdKey); }

void StoreIdentityService::saveStoreId(const QString& id) const
{
    const QString trimmed = id.trimmed();
    if (!trimmed.isEmpty())
        m_store.setString(QString::fromLatin1(kStoreIdKey), trimmed);
}

QString getOrCreateDesktopInstallId(PreferenceStore& store)
{
    return getOrCreateIdentifier(store, kDesktopInstallIdKey, QStringLiteral("desktop_"));
}

} // namespace mesavo::support
