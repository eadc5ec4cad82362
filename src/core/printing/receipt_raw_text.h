#pragma once

#include "printing/printer_settings_rules.h"

#include <QByteArray>
#include <QString>

namespace mesavo {

class PreferenceStore;

// What a raw receipt queue gets: the composed receipt text as the device reads it. A model without a code
// page of its own (the universal one) gets plain ASCII, accents folded away, and a paper feed; a model that
// names one gets the printer's reset and that code page's selection first (ESC @, ESC t n), the text in that
// code page (accents folded first when the model asks), then the feed and a partial cut. Characters the code
// page lacks print as "?".
QByteArray rawReceiptBytes(const QString& text, const PrinterModel& model);

// The thermal model the printer settings saved ("printer_codepage_n", "printer_international_set",
// "printer_normalize_accents"), the universal one when none was saved.
const PrinterModel& storedPrinterModel(const PreferenceStore& store);

// "Ação" → "Acao": letters keep their base, marks go; other characters outside ASCII stay as they are.
QString foldAccents(const QString& text);

} // namespace mesavo
