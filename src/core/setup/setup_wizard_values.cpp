/*
 * Converts between the texts in the setup wizard's fields and the values kept in the preferences
 * and the state. readWizardTexts fills the fields, with defaults for absent keys;
 * addWizardPreferences takes them back through the ToSave functions, which replace unusable input
 * with a default instead of reporting it. The fee functions treat percents in a similar way, and
 * the remaining ones prepare the retention label and the printer list.
 */
#include "setup/setup_wizard_values.h"

#include "printing/printer_settings_rules.h"
#include "state/store/preference_store.h"

#include <QLocale>
#include <climits>
#include <stdexcept>
#include <cmath>

namespace mesavo::setup {

namespace {

// The flag is needed because a failed toLongLong returns 0, which is also a valid number. Empty
// text, "12a" and numbers beyond 64 bits give none.
std::optional<qint64> wizardWholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

WizardStoredTexts readWizardTexts(const PreferenceStore& store)
{
    WizardStoredTexts texts;
    texts.storeName = store.getString(wizardkeys::storeName).value_or(kDefaultStoreName);
    texts.storePhone = store.getString(wizardkeys::storePhone).value_or(QString());
    texts.storeAddress = store.getString(wizardkeys::storeAddress).value_or(QString());
    texts.receiptWidth = QString::number(store.getInt(wizardkeys::receiptWidth).value_or(kDefaultReceiptWidth));
    texts.serverPort = QString::number(store.getInt(wizardkeys::serverPort).value_or(kDefaultServerPort));
    return texts;
}

void addWizardPreferences(PreferenceBatch& batch, const WizardFieldTexts& fields)
{
    batch.setString(wizardkeys::storeName, storeNameToSave(fields.storeName));
    batch.setString(wizardkeys::storePhone, fields.storePhone.trimmed());
    batch.setString(wizardkeys::storeAddress, fields.storeAddress.trimmed());
    // Skipping the printer step keeps what is configured.
    if (fields.receiptPrinter && !fields.receiptPrinter->isEmpty())
        batch.setString(wizardkeys::receiptPrinter, *fields.receiptPrinter);
    batch.setInt(wizardkeys::receiptWidth, receiptWidthToSave(fields.receiptWidth));
    batch.setInt(wizardkeys::serverPort, serverPortToSave(fields.serverPort));
}

QString storeNameToSave(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? kDefaultStoreName : trimmed;
}

int receiptWidthToSave(const QString& text)
{
    const auto value = wizardWholeNumber(text);
    // The range is tested on the 64-bit value, before the cast: "0" and "201" both give 30.
    if (!value || *value < 1 || *value > 200)
        return kDefaultReceiptWidth;
    return int(*value);
}

int serverPortToSave(const QString& text)
{
    const auto value = wizardWholeNumber(text);
    // Keeps the cast below from changing the number: "3000000000" does not fit an int and gives
    // 43210.
    if (!value || *value < INT_MIN || *value > INT_MAX)
        return kDefaultServerPort;
    return int(*value);
}

double parsePercent(const QString& text)
{
    QString normalised = text.trimmed();
    // "12,5" becomes "12.5", but "1.234,5" becomes "1.234.5", which does not parse and ends as 0.
    normalised.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(normalised, &ok);
    // Qt also parses "inf" and "nan" as numbers, so a successful parse alone is not enough.
    if (!ok || !std::isfinite(value))
        return 0;
    return value;
}

QString formatPercent(double percent, bool emptyForZero)
{
    if (emptyForZero && percent == 0)
        return QString();
    // Shortest text that reads back as the same number.
    return QLocale::c().toString(percent, 'g', QLocale::FloatingPointShortest);
}

PerTypeTexts perTypeTexts(const QHash<GenericOrderType, double>& byType)
{
    // A type missing from the hash shows as "0". The order of the three must match the fields of
    // PerTypeTexts.
    return {formatPercent(byType.value(GenericOrderType::mesa, 0)), formatPercent(byType.value(GenericOrderType::balcao, 0)),
            formatPercent(byType.value(GenericOrderType::delivery, 0))};
}

ServiceFeeUpdate serviceFeeUpdate(ServiceFeeMode mode, double globalPercent, const PerTypeTexts& perType)
{
    ServiceFeeUpdate update;
    update.mode = mode;
    switch (mode) {
    case ServiceFeeMode::none:
        break;
    case ServiceFeeMode::global:
        update.globalPercent = globalPercent;
        break;
    case ServiceFeeMode::porTipo: {
        // All three types are inserted, a blank field as 0, so the map replaces the stored one
        // without gaps.
        QHash<GenericOrderType, double> map;
        map.insert(GenericOrderType::mesa, parsePercent(perType.table));
        map.insert(GenericOrderType::balcao, parsePercent(perType.counter));
        map.insert(GenericOrderType::delivery, parsePercent(perType.delivery));
        update.byType = map;
        break;
    }
    }
    return update;
}

QString retentionLabel(const QString& formatted, int hours)
{
    // The first match is the cut: "visíveis por 24 h" with 24 leaves "visíveis por ", and the loop
    // then drops the trailing space. The same digits earlier in the text would cut it there.
    const int at = formatted.indexOf(QString::number(hours));
    QString label = at < 0 ? formatted : formatted.left(at);
    while (!label.isEmpty() && label.back().isSpace())
        label.chop(1);
    return label;
}

PrinterScanOutcome printerScanOutcome(const std::optional<QList<SystemPrinter>>& listed)
{
    PrinterScanOutcome outcome;
    if (!listed) {
        outcome.message = ScanMessage::fetchFailed;
        return outcome;
    }
    outcome.printers = sortedDesktopPrinters(*listed);
    // An empty list is an answered scan, reported apart from the absent list above, which is a
    // failed one.
    if (outcome.printers.isEmpty())
        outcome.message = ScanMessage::noPrinterInstalled;
    return outcome;
}

QString printerTitle(const SystemPrinter& printer)
{
    return printer.displayName.isEmpty() ? printer.id : printer.displayName;
}

std::optional<QString> printerSubtitle(const SystemPrinter& printer)
{
    // Without a display name printerTitle already shows the id, so a second line would repeat it.
    if (printer.displayName.isEmpty() || printer.displayName == printer.id)
        return std::nullopt;
    return printer.id;
}

} // namespace mesavo::setup
