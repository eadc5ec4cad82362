#pragma once

// The two locally made identifiers that tie this desktop to the maker's backend: the store id (ticket
// creation, the company profile requests, the backup payload) and the desktop installation id (handed to
// usage telemetry at start). Both are made once, on first need, and kept in the preference store.

#include <QString>
#include <optional>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::support {

inline constexpr const char* kStoreIdKey = "mesavo_store_id_v1";
inline constexpr const char* kDesktopInstallIdKey = "mesavo_desktop_install_id_v1";

// Preference store errors reach the caller.
class StoreIdentityService {
public:
    explicit StoreIdentityService(PreferenceStore& store) : m_store(store) {}
    // The stored id trimmed; when none, "store_" + 48 hexadecimal digits, stored first.
    QString getOrCreateStoreId() const;
    std::optional<QString> readStoreId() const;
    // Trimmed; blanks change nothing.
    void saveStoreId(const QString& id) const;

private:
    PreferenceStore& m_store;
};

// The stored installation id trimmed; when none, "desktop_" + 48 hexadecimal digits, stored first.
QString getOrCreateDesktopInstallId(PreferenceStore& store);

// prefix + 24 bytes of the system's secure random source in lower-case hexadecimal.
QString newRandomIdentifier(const QString& prefix);

} // namespace mesavo::support
