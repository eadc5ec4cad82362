#pragma once

#include "models/local_date_time.h"
#include "reports/date_range.h"

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::reports::exports {

// The store's money format with ordinary spaces (documents, not CSV cells): 34.5 -> "R$ 34,50".
QString money(double amount);
// One decimal in the language's separator and "%".
QString percent(double value);
// dd/MM/yyyy, dd/MM/yyyy HH:mm, HH:mm, yyyyMMdd: written by hand, Western digits.
QString formatDate(const LocalDateTime& t);
QString formatDateTime(const LocalDateTime& t);
QString formatTime(const LocalDateTime& t);
QString compactDate(const LocalDateTime& t);
// d/M/yyyy without leading zeros.
QString shortDate(const LocalDateTime& t);
// "Gerado por Mesavo em 5/3/2026" in the catalogue's words.
QString generatedLine(const AppLocalizations& l10n, const LocalDateTime& now);

// The file name a waiter's name gives: a-z and 0-9 kept, every other run one "_".
QString safeWaiterName(const QString& name);
// The report's name, its period's first and last day and the extension: "vendas_2026-03-01_2026-03-31.csv";
// a period of one day names that day once ("vendas_2026-03-05.csv").
QString periodFileName(const QString& baseName, const DateRange& period, const QString& extension);

// The store's logo from "loja_logo_path": only a regular file of at most 10 MiB, decoded under an
// allocation limit. Anything else gives none.
std::optional<QImage> loadCompanyLogo(const PreferenceStore& store);
std::optional<QImage> loadLogoFile(const QString& path);
// The product logo shipped beside the program (data/logo/Mesavo_logo_512x512.png); none when missing.
std::optional<QImage> loadMesavoLogo();

inline constexpr qint64 kMaxLogoBytes = 10 * 1024 * 1024;

} // namespace mesavo::reports::exports
