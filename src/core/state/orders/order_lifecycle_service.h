#pragma once

#include "models/order_enums.h"
#include "models/order_financial_check.h"

#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;

struct OrderClosurePlan {
    OrderHistoryAction action = OrderHistoryAction::closed;
    std::optional<QString> cashSessionId; // to stamp on the order; none keeps what it has
    QString description;
};

struct OrderReopenPlan {
    OrderHistoryAction action = OrderHistoryAction::reopened;
    QString description;
};

// The rules of closing and reopening an order; texts from the given catalogue.
class OrderLifecycleService {
public:
    // Throws StateError with the check's blocking reason when the order may not close. Only an order without
    // a cash session takes the current one.
    static OrderClosurePlan planOrderClosure(const std::optional<QString>& currentCashSessionId,
                                             const OrderFinancialCheck& check,
                                             const std::optional<QString>& orderCashSessionId,
                                             const AppLocalizations& l10n);
    static OrderReopenPlan planOrderReopen(const AppLocalizations& l10n);
};

} // namespace mesavo
