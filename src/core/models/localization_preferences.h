#pragma once

#include "l10n/app_locale.h"

#include <QString>
#include <optional>

namespace mesavo {

// The process-wide interface language and business currency. Written only by the application state when
// it loads the settings and whenever the user changes them; read by code that has no screen.
class LocalizationPreferences {
public:
    // None for none and "auto"; the code itself when it is exactly one of the five language codes.
    static std::optional<QString> normalizeLocaleCode(const std::optional<QString>& value);
    // "pt_BR" gives pt-BR; "pt", "en", "es", "fr" give the bare language; anything else gives none.
    static std::optional<AppLocale> localeFromCode(const std::optional<QString>& code);

    static std::optional<QString> currentLocaleCode();
    static void setCurrentLocaleCode(const std::optional<QString>& code);
    static std::optional<AppLocale> currentLocale();

private:
    static std::optional<QString> s_localeCode;
};

} // namespace mesavo
