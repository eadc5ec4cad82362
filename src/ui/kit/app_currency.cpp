/*
 * Works out the locale and currency that screens use and joins them into one format. localeName
 * and currencyCode each prefer the value in the state and otherwise fall back to one taken from
 * the system. formatOf combines both, and inputPrefixOf derives its text from that format; no
 * result is kept here, so each call reads the state again.
 */
#include "kit/app_currency.h"

#include "models/currency_input.h"
#include "models/localization_preferences.h"
#include "state/app_state.h"

namespace mesavo::ui {

QString AppCurrency::localeName(const AppState& state)
{
    if (const auto chosen = state.appLocale())
        return chosen->toString();
    return LocalizationPreferences::effectiveLocaleName(AppLocale::system());
}

QString AppCurrency::currencyCode(const AppState& state)
{
    // A code that normalization gives no result for counts as not set.
    if (const auto code = LocalizationPreferences::normalizeCurrencyCode(state.businessCurrencyCode()))
        return *code;
    return LocalizationPreferences::machineCurrencyCode();
}

CurrencyFormat AppCurrency::formatOf(const AppState& state)
{
    const QString locale = localeName(state);
    const QString code = currencyCode(state);
    // The process-wide format, when it is the same store currency and locale; else the same rule directly.
    CurrencyFormat current = LocalizationPreferences::currentCurrencyFormat(AppLocale::system());
    if (current.localeName() == locale && current.currencyCode() == code)
        return current;
    return currencyFormatFor(locale, code);
}

QString AppCurrency::inputPrefixOf(const AppState& state) { return currencyInputSymbolForLocale(formatOf(state)); }

} // namespace mesavo::ui
