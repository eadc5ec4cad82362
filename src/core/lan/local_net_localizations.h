#pragma once

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"

#include <memory>

namespace mesavo::lan {

// The catalogue LAN code uses outside any screen: pt_BR, pt, es or en by the platform's locale, Brazilian
// Portuguese for every other language (French included).
std::unique_ptr<AppLocalizations> localNetAppLocalizations();
// The same choice for a given locale; deprecated language and region codes are replaced first.
AppLocale localNetLocaleFor(const AppLocale& platform);

} // namespace mesavo::lan
