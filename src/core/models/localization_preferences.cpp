#include "models/localization_preferences.h"

#include <array>

namespace mesavo {

std::optional<QString> LocalizationPreferences::s_localeCode;

namespace {
constexpr std::array<const char16_t*, 5> kLocaleCodes{u"pt_BR", u"pt", u"en", u"es", u"fr"};
}

std::optional<QString> LocalizationPreferences::normalizeLocaleCode(const std::optional<QString>& value)
{
    if (!value || *value == u"auto")
        return std::nullopt;
    for (const char16_t* code : kLocaleCodes) {
        if (*value == QStringView(code))
            return *value;
    }
    return std::nullopt;
}

std::optional<AppLocale> LocalizationPreferences::localeFromCode(const std::optional<QString>& code)
{
    if (!normalizeLocaleCode(code))
        return std::nullopt;
    return AppLocale::fromName(*code);
}

std::optional<QString> LocalizationPreferences::currentLocaleCode() { return s_localeCode; }

void LocalizationPreferences::setCurrentLocaleCode(const std::optional<QString>& code)
{
    s_localeCode = normalizeLocaleCode(code);
}

std::optional<AppLocale> LocalizationPreferences::currentLocale() { return localeFromCode(s_localeCode); }

} // namespace mesavo
