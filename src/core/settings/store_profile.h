#pragma once

// The store's own data as the settings keep it: name, phone, address, logo and menu cover, under the keys
// the receipts, menu sharing, report PDFs and the online menu read. No widgets here.

#include <QString>
#include <optional>

namespace mesavo {
class AppLocalizations;
class PreferenceBatch;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::settings {

inline constexpr const char* kStoreNameKey = "loja_nome";
inline constexpr const char* kStorePhoneKey = "loja_fone";
inline constexpr const char* kStoreAddressKey = "loja_end1";
inline constexpr const char* kStoreLogoKey = "loja_logo_path";
inline constexpr const char* kStoreCoverKey = "loja_cover_path";
inline constexpr const char* kBusinessNameSyncPendingKey = "company_business_name_sync_pending";
inline constexpr qint64 kCoverMaxBytes = 1500000;

struct StoreProfile {
    QString name;
    QString phone;
    QString address;
    std::optional<QString> logoPath;
    std::optional<QString> coverPath;
};

// The store's name as the shell and the settings show it: "loja_nome" trimmed, or the catalogue's name for a
// store without one when it is empty, missing or not a text. Read afresh each time: a rename shows at once.
QString shownStoreName(const PreferenceStore& store, const AppLocalizations& l10n);

// With l10n, an absent name reads as the one the shell shows (the profile section); without, empty (the
// store page).
StoreProfile loadStoreProfile(const PreferenceStore& store, const AppLocalizations* l10n);
// Adds the five keys: trimmed texts ("MESAVO" for a blank name when defaultName), a blank image path removed.
void addStoreProfileToBatch(PreferenceBatch& batch, const StoreProfile& profile, bool defaultName);

// Where a picked image is copied: the folder, the prefix ("loja_logo_"), the milliseconds and the picked
// path's extension as written there, ".jpg" when it has none.
QString pickedImageDestination(const QString& folder, const QString& prefix, const QString& pickedPath, qint64 epochMs);
// Copies the picked file byte for byte into the documents folder and syncs it; throws std::runtime_error.
// A cover above 1,5 MB is refused before anything is copied.
QString copyPickedImage(const QString& pickedPath, bool cover);

// After the keys are written: deletes the file the old key named when the user removed that image and the
// new key no longer names it, and only when it is one of the program's asset files.
void deleteRemovedImage(const std::optional<QString>& storedBefore, bool removed, const std::optional<QString>& storedNow);

} // namespace mesavo::settings
