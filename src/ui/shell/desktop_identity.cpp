/*
 * Forwards the shell's two identity questions to the support and settings code, so the rules for
 * both answers are kept there.
 */
#include "shell/desktop_identity.h"

#include "settings/store_profile.h"
#include "support/identity/store_identity_service.h"

namespace mesavo::ui {

QString getOrCreateDesktopInstallId(PreferenceStore& store) { return support::getOrCreateDesktopInstallId(store); }

QString desktopStoreName(const PreferenceStore& store, const AppLocalizations& l10n) { return settings::shownStoreName(store, l10n); }

} // namespace mesavo::ui
