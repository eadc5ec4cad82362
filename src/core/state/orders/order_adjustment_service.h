#pragma once

#include "models/currency_format.h"
#include "models/generic_order.h"
#include "models/order_enums.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;

// One history entry to append.
struct OrderHistoryMutation {
    OrderHistoryAction action = OrderHistoryAction::discountApplied;
    QString description;
    bool operator==(const OrderHistoryMutation&) const = default;
};

// The history entries of a change of discount, service fee and delivery fee. Amounts in the given money
// format; percents with one decimal and a point (10.0).
class OrderAdjustmentService {
public:
    static QList<OrderHistoryMutation> buildOrderAdjustmentHistoryMutations(const CurrencyFormat& currency,
                                                                            const GenericOrder& order,
                                                                            double deliveryFee, double discountValue,
                                                                            double serviceFeePercent,
                                                                            const AppLocalizations& l10n);
    static std::optional<OrderHistoryMutation> buildServiceFeeHistoryMutation(double newPercent, double oldPercent,
                                                                              const AppLocalizations& l10n);
};

} // namespace mesavo
