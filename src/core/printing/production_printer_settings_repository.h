#pragma once

#include "models/production_sector.h"
#include "state/store/preference_store.h"

#include <QStringList>

namespace mesavo {

// Which printer prints each sector's tickets, over the preference store.
class ProductionPrinterSettingsRepository {
public:
    explicit ProductionPrinterSettingsRepository(PreferenceStore& store) : m_store(store) {}

    // The default printer falls back to the receipt printer, then to the saved Bluetooth address. Nothing is
    // ever saved here: a ticket whose printer is absent or gone prints on the receipt printer.
    ProductionPrinterSettings load() const;
    void save(const ProductionPrinterSettings& settings);

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
