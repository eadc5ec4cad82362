#include "shell/desktop_identity.h"

#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"
#include "support/identity/store_identity_service.h"

namespace mesavo::ui {

QString getOrCreateDesktopInstallId(PreferenceStore& store) { return support::getOrCreateDesktopInstallId(store); }

QString desktopStoreName(const PreferenceStore& store)
{
    QString name;
    try {
        name = store.getString(prefkeys::storeName).value_or(QString()).trimmed();
    } catch (const std::exception&) {
        // A value of another type counts as missing.
    }
    return name.isEmpty() ? QStringLiteral("Loja Mesavo") : name;
}

} // namespace mesavo::ui
