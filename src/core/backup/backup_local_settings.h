#pragma once

#include "models/json_read.h"
#include "models/waiter_commission_member.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace mesavo {
class AppState;
class PreferenceBatch;
class PreferenceStore;
}

namespace mesavo::backup {

class BackupLog;

// The settings a store needs on a new computer besides its business records, carried after "globals" as
// keys of their own: older readers read only the keys they know, so a package with these restores there as
// before. Printer, reminder and waiter settings mirror their preferences (null where the preference is
// unset, which the restore then removes); the team, the waiters' payments switch, the currency and the
// language come from memory. What belongs to the machine (the synced folder, the host's trusted devices)
// stays out.
namespace localkeys {
inline constexpr const char* printerSettings = "printerSettings";
inline constexpr const char* cashReminders = "cashReminders";
inline constexpr const char* waiters = "waiters";
inline constexpr const char* localization = "localization";
inline constexpr const char* menuCoverPath = "menuCoverPath";
} // namespace localkeys

// Throws BackupContentError naming the key, the JSON type it should have and the one it has.
[[noreturn]] void refusePayloadValue(const QString& where, const QString& expected, const Json& found);

// The new top-level keys in writer order, each with its value. Reads only; a preference stored with another
// type is written as null.
QList<std::pair<const char*, Json>> localSettingsMembers(const AppState& state, const PreferenceStore& store);

// One preference the restore writes; monostate removes it.
struct PreferenceWrite {
    QString key;
    std::variant<std::monostate, QString, qint64, bool> value;
};

// What the new keys of a payload restore. Each group left out of the payload leaves its settings as they are.
struct LocalSettingsPlan {
    QList<PreferenceWrite> writes;
    std::optional<QList<WaiterCommissionMember>> team;
    std::optional<bool> waiterPaymentsEnabled;
    std::optional<std::optional<QString>> businessCurrencyCode; // none inside: follow the locale
    std::optional<std::optional<QString>> appLocaleCode;        // none inside: follow the system
    bool trustPeriodGiven = false;
    int skippedTeamMembers = 0;

    void addTo(PreferenceBatch& batch) const;
};

// Reads the new keys. Throws BackupContentError for a value of another type or out of range, and for a
// non-empty team with no member that reads. The cover is kept only where `keepPicture` says so.
LocalSettingsPlan readLocalSettings(const Json& payload, const std::function<bool(const QString&)>& keepPicture,
                                    BackupLog& log);

} // namespace mesavo::backup
