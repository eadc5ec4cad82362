#pragma once

#include <QString>

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
}

namespace mesavo::ui {

// The desktop installation id: the stored one (trimmed), or a new "desktop_" + 24 random bytes in
// lower-case hexadecimal, stored before it is returned.
QString getOrCreateDesktopInstallId(PreferenceStore& store);
// The store's name ("loja_nome") trimmed, or the catalogue's name for a store without one
// (settings::shownStoreName).
QString desktopStoreName(const PreferenceStore& store, const AppLocalizations& l10n);

} // namespace mesavo::ui
