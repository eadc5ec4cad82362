#pragma once

#include "models/production_sector.h"
#include "state/store/preference_store.h"

#include <QStringList>

namespace mesavo {

// Which printer prints each sector's tickets, over the preference store.
class ProductionPrinterSettingsRepository {
public:
    explicit ProductionPrinterSettingsRepository(PreferenceStore& store) : m_store(store) {}

    // The default printer falls back to the desktop printer, then to the saved Bluetooth address.
    ProductionPrinterSettings load() const;
    void save(const ProductionPrinterSettings& settings);
    // The settings with a default among the installed printers: when the stored one is missing or gone, the
    // first installed printer becomes the default and is saved. Nothing installed: the settings as loaded.
    ProductionPrinterSettings ensureDefault(const QStringList& printerIds);

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
