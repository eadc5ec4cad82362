#pragma once

#include "models/json_read.h"
#include "models/local_date_time.h"
#include "models/price_history.h"
#include "state/store/preference_store.h"
#include "state/runtime_state_store.h"

#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>
#include <optional>

namespace mesavo {

// The eight global settings as stored, with their read defaults.
struct GlobalsData {
    bool enableStockControl = false;
    bool allowNegativeStock = false;
    int minNegativeStock = -50;
    int minNegativeWeightStock = -1000;
    bool allowDeleteOpenOrders = false;
    bool allowDeleteClosedOrders = false;
    bool hideCashScreen = false;
    int closedOrdersRetentionHours = 3;
    bool operator==(const GlobalsData&) const = default;

    static GlobalsData from(const RuntimeStateStore& runtime);
};

// Reads the globals. A key stored with another type raises PreferenceTypeError: that fails the main load.
GlobalsData loadGlobals(const PreferenceStore& store);
// The globals in their order, then the operational flags, as one batch.
void saveGlobals(PreferenceStore& store, const GlobalsData& globals, const std::optional<LocalDateTime>& setupCompletedAt);
void addGlobalsToBatch(PreferenceBatch& batch, const GlobalsData& globals,
                       const std::optional<LocalDateTime>& setupCompletedAt);
void saveOperationalFlags(PreferenceStore& store, const std::optional<LocalDateTime>& setupCompletedAt);

// What the start-up reads besides the globals.
struct AppStatePreferencesSnapshot {
    std::optional<Json> serviceFeeConfig;
    std::optional<LocalDateTime> setupWizardCompletedAt;
    std::optional<QString> legacyBusinessCurrencyCode;
    QList<PriceHistory> priceHistory;
    bool waiterPaymentsEnabled = true;
    std::optional<QString> appLocaleCode;
    std::optional<QString> businessCurrencyCode; // the stored code normalised, else the legacy rule
};

// The preference readers and writers of the settings that are not globals.
class AppStatePreferencesService {
public:
    explicit AppStatePreferencesService(PreferenceStore& store) : m_store(store) {}

    QCoro::Task<AppStatePreferencesSnapshot> loadBootstrapSnapshot();
    // "BRL" when the store holds data from before the currency setting existed, else none.
    std::optional<QString> legacyBusinessCurrencyCode() const;

    // The history, then any stored elements that could not be read.
    void savePriceHistory(const QList<PriceHistory>& history);
    void addPriceHistoryToBatch(PreferenceBatch& batch, const QList<PriceHistory>& history);
    // A restore's history: without kept elements, which the returned function drops once committed.
    std::function<void()> addPriceHistoryReplacementToBatch(PreferenceBatch& batch, const QList<PriceHistory>& history);
    void removePriceHistory(); // the clear operations; drops kept elements
    void saveServiceFeeConfig(const Json& config);
    static void addServiceFeeConfigToBatch(PreferenceBatch& batch, const Json& config);
    void saveWaiterPaymentsEnabled(bool enabled);
    void saveAppLocaleCode(const std::optional<QString>& code);       // removed when none
    void saveBusinessCurrencyCode(const std::optional<QString>& code); // "auto" when none

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
