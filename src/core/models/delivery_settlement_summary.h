#pragma once

#include "models/delivery_settlement.h"
#include "models/generic_order.h"

#include <QList>

namespace mesavo {

class AppLocalizations;

// What a delivery order pays now and what the courier collects at the door; computed, never stored.
struct DeliverySettlementSummary {
    QList<DeliverySettlementLine> collectOnDeliveryLines; // above 0.01
    double paidNowTotal = 0;
    double collectOnDeliveryTotal = 0;
    double plannedTotal = 0;
    double remainingUnplannedTotal = 0;
    bool isFullyPlanned = false;

    // Merges the payments, the plan (or the legacy payment info) of the order against its grand total.
    // Texts of legacy lines come from the given catalogue, or the system locale's.
    static DeliverySettlementSummary fromOrder(const GenericOrder& order, double grandTotal, const AppLocalizations& l10n);
    static DeliverySettlementSummary fromOrder(const GenericOrder& order, double grandTotal);
};

} // namespace mesavo
