#pragma once

#include "models/cash_session.h"
#include "models/category.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/json_read.h"
#include "models/legacy_records.h"
#include "models/price_history.h"
#include "models/product.h"
#include "models/production_sector.h"
#include "models/waiter_commission_member.h"
#include "state/orders/order_number_service.h"
#include "state/store/global_settings.h"

#include <QList>
#include <optional>

namespace mesavo {

// What memory takes from a restored backup once storage holds it: every value already read and checked, so
// handing it over is assignments only and cannot stop half-way.
struct RestoredStateData {
    QList<Category> categories;
    QList<Product> products;
    QList<DiningTable> tables;
    QList<ProductionSector> sectors;
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    OrderNumberSequences counters;
    QList<CashSession> cashSessions;
    QList<PriceHistory> priceHistory;
    Json serviceFeeConfig; // the stored object's form
    GlobalsData globals;
    // Settings a backup may carry; none leaves the current one.
    std::optional<QList<WaiterCommissionMember>> team;
    std::optional<bool> waiterPaymentsEnabled;
    std::optional<std::optional<QString>> businessCurrencyCode;
    std::optional<std::optional<QString>> appLocaleCode;
};

} // namespace mesavo
