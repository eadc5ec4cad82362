#pragma once

#include "models/currency_format.h"

#include <QString>

namespace mesavo {
class AppState;
}

namespace mesavo::ui {

// Money as a screen shows it: the store's currency in the interface locale. Every money text and money
// field of the screens goes through these.
class AppCurrency {
public:
    // The business currency's format for the interface locale ("R$" for BRL, the code for the others).
    static CurrencyFormat formatOf(const AppState& state);
    // The interface locale as text, e.g. "pt_BR".
    static QString localeName(const AppState& state);
    // What money fields show before the digits ("R$ " in pt_BR with BRL).
    static QString inputPrefixOf(const AppState& state);
    // The business currency from the state, else the machine's region's ("auto"); never the interface language's.
    static QString currencyCode(const AppState& state);
};

} // namespace mesavo::ui
