#pragma once

#include "models/json_read.h"
#include "models/local_date_time.h"
#include "models/order_enums.h"

#include <QHash>
#include <QString>
#include <optional>

namespace mesavo {

// The global settings and runtime values in memory, with their construction defaults.
struct RuntimeStateStore {
    bool enableStockControl = false;
    bool allowNegativeStock = false;
    int minNegativeStock = -50;        // units
    int minNegativeWeightStock = -1000; // grams
    bool allowDeleteOpenOrders = false;
    bool allowDeleteClosedOrders = false;
    bool hideCashScreen = false;
    std::optional<LocalDateTime> setupWizardCompletedAt;
    int closedOrdersRetentionHours = 3;
    ServiceFeeMode serviceFeeMode = ServiceFeeMode::none;
    double globalServiceFeePercent = 0;
    QHash<GenericOrderType, double> serviceFeeByType;
    bool waiterPaymentsEnabled = true;
    bool loaded = false;
    // The desktop's own stock settings and waiter-payments flag while a host's menu is shown in their place.
    struct OwnMenuSettings {
        bool enableStockControl = false;
        bool allowNegativeStock = false;
        int minNegativeStock = -50;
        int minNegativeWeightStock = -1000;
        bool waiterPaymentsEnabled = true;
    };
    std::optional<OwnMenuSettings> settingsBeforeInjection;
    std::optional<QString> appLocaleCode;
    std::optional<QString> businessCurrencyCode;

    // Resets the fee to none/0/empty, then reads the stored object (none stops after the reset). Never
    // fails: values of the wrong form count as absent.
    void applyLoadedServiceFeeConfig(const std::optional<Json>& config);
    double getServiceFeeForOrderType(GenericOrderType type) const;
    // {"mode", "global", "byType"} as stored under "service_fee_config_v1".
    Json serviceFeeConfigJson() const;
};

} // namespace mesavo
