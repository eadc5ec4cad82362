/*
 * Loads and saves which printers take production tickets, as keys in the preference store. Loading
 * fills a missing default printer from two other keys in turn, while saving writes the production
 * keys and leaves those two alone.
 */
#include "printing/production_printer_settings_repository.h"

#include "state/store/preference_keys.h"

namespace mesavo {

namespace {

// Blank text counts as absent, so the fallbacks apply; a value that passes is returned untrimmed.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return *text;
}

} // namespace

ProductionPrinterSettings ProductionPrinterSettingsRepository::load() const
{
    ProductionPrinterSettings settings;
    settings.sectorPrinterIds = decodeSectorPrinterIds(m_store.getString(prefkeys::productionSectorPrinters));
    settings.defaultPrinterId = nonEmpty(m_store.getString(prefkeys::productionDefaultPrinter));
    if (!settings.defaultPrinterId)
        settings.defaultPrinterId = nonEmpty(m_store.getString(prefkeys::desktopWindowsPrinterUrl));
    if (!settings.defaultPrinterId)
        settings.defaultPrinterId = nonEmpty(m_store.getString(prefkeys::printerAddr));
    return settings;
}

void ProductionPrinterSettingsRepository::save(const ProductionPrinterSettings& settings)
{
    // Removing the key when there is no default lets the next load fall back again. Both changes
    // go through one commit.
    PreferenceBatch batch;
    if (settings.defaultPrinterId && !settings.defaultPrinterId->isEmpty())
        batch.setString(prefkeys::productionDefaultPrinter, *settings.defaultPrinterId);
    else
        batch.remove(prefkeys::productionDefaultPrinter);
    batch.setString(prefkeys::productionSectorPrinters, encodeSectorPrinterIds(settings.sectorPrinterIds));
    m_store.commit(batch);
}

} // namespace mesavo
