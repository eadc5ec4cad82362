#pragma once

#include "models/currency_format.h"
#include "models/local_date_time.h"
#include "models/price_history.h"

#include <QList>
#include <QString>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::catalog {

// The texts of the price history: prices in the store's money format, the percent badge in the language's
// decimal separator, and the day in Brazilian Portuguese form whatever the interface language.
class PriceHistoryFormat {
public:
    static QString price(double value, const CurrencyFormat& money) { return money.format(value); }
    static bool isIncrease(const PriceHistory& entry) { return entry.newPrice > entry.oldPrice; }
    // "+25.0%", "-20.0%", "0.0%" (the separator given); an old price of 0 reads 0.
    static QString percentBadge(const PriceHistory& entry, QChar decimalSeparator);
    // "Hoje", "Ontem" (the calendar day before today) or dd/MM/yyyy.
    static QString day(const LocalDateTime& at, const LocalDateTime& now, const AppLocalizations& l10n);
    // The day and HH:mm joined by the catalogue's "{1} às {2}".
    static QString dateTime(const LocalDateTime& at, const LocalDateTime& now, const AppLocalizations& l10n);
    static QList<PriceHistory> newestFirst(QList<PriceHistory> entries);
};

} // namespace mesavo::catalog
