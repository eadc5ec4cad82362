#pragma once

// The two ways records without a screen reach the message catalogue.

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

#include <memory>

namespace mesavo::catalogue {

// The platform's locale (pt_BR when the catalogue does not serve it).
inline std::unique_ptr<AppLocalizations> systemLocale() { return lookupSystemAppLocalizations(); }
// The interface language chosen in the settings, else the platform's locale (pt_BR as last resort).
inline std::unique_ptr<AppLocalizations> interfaceLanguage() { return lookupInterfaceAppLocalizations(); }

} // namespace mesavo::catalogue
