#pragma once

#include <QString>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::ui {

// The desktop installation id: the stored one (trimmed), or a new "desktop_" + 24 random bytes in
// lower-case hexadecimal, stored before it is returned.
QString getOrCreateDesktopInstallId(PreferenceStore& store);
// The store's name ("loja_nome") trimmed, or "Loja Mesavo" when empty or missing (settings::shownStoreName).
QString desktopStoreName(const PreferenceStore& store);

} // namespace mesavo::ui
