/*
 * Swaps a temporary menu into the live state and puts the own one back. The first injection of
 * products or settings keeps a copy of what it replaces, and later ones only overwrite the live
 * values. Clearing restores both copies and drops them, after the categories and production
 * sectors have been cleared. Nothing here notifies or saves.
 */
#include "state/app_state.h"

namespace mesavo {

void AppState::injectTemporaryProducts(const QList<Product>& products)
{
    if (!m_catalog.productsBeforeInjection)
        m_catalog.productsBeforeInjection = m_catalog.products;
    m_catalog.products = products;
}

void AppState::injectTemporaryStockSettings(const TemporaryStockSettings& settings)
{
    // A second injection must not replace the kept copy, or clearing would bring back temporary
    // settings as the own ones.
    if (!m_runtime.settingsBeforeInjection)
        m_runtime.settingsBeforeInjection =
            RuntimeStateStore::OwnMenuSettings{m_runtime.enableStockControl, m_runtime.allowNegativeStock,
                                               m_runtime.minNegativeStock, m_runtime.minNegativeWeightStock,
                                               m_runtime.waiterPaymentsEnabled};
    m_runtime.enableStockControl = settings.enableStockControl;
    m_runtime.allowNegativeStock = settings.allowNegativeStock;
    m_runtime.minNegativeStock = settings.minNegativeStock;
    m_runtime.minNegativeWeightStock = settings.minNegativeWeightStock;
    // This setting is optional: when unset, the live value stays as it is.
    if (settings.waiterPaymentsEnabled)
        m_runtime.waiterPaymentsEnabled = *settings.waiterPaymentsEnabled;
}

void AppState::clearTemporaryMenuQuiet()
{
    m_catalogFacade->clearTemporaryCategoriesQuiet();
    clearTemporaryProductionSectorsQuiet();
    if (m_catalog.productsBeforeInjection) {
        m_catalog.products = *m_catalog.productsBeforeInjection;
        m_catalog.productsBeforeInjection.reset();
    }
    if (const auto own = m_runtime.settingsBeforeInjection) {
        m_runtime.enableStockControl = own->enableStockControl;
        m_runtime.allowNegativeStock = own->allowNegativeStock;
        m_runtime.minNegativeStock = own->minNegativeStock;
        m_runtime.minNegativeWeightStock = own->minNegativeWeightStock;
        m_runtime.waiterPaymentsEnabled = own->waiterPaymentsEnabled;
        m_runtime.settingsBeforeInjection.reset();
    }
}

} // namespace mesavo
