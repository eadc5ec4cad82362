#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/order_enums.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;

// The computed money state of one order. Planned collect-on-delivery amounts stay receivable until they are
// recorded as payments.
struct OrderFinancialCheck {
    QString orderId;
    std::optional<int> orderNumber;
    QString label;
    GenericOrderType type = GenericOrderType::mesa;
    GenericOrderStatus status = GenericOrderStatus::open;
    double itemsTotal = 0;
    double serviceFeeValue = 0;
    double grandTotal = 0; // never below 0
    double receivedTotal = 0;
    double receivableTotal = 0;
    // Settled only when every amount is a finite number and nothing above 0.01 is left to receive.
    bool isSettled = false;
    bool canCloseOrder = false;
    bool canCloseCash = false; // closed and settled

    // Settled with something to settle. An order of 0,00 (no items yet, or all of it discounted) owes
    // nothing, yet nothing was paid either: screens show it neither as paid nor as owing.
    bool isPaid() const;

    static OrderFinancialCheck evaluate(const QList<GenericOrderItem>& items, const GenericOrder& order);

    // None when the order may close; otherwise the reason, in the given catalogue (or the interface language),
    // with amounts in the business currency.
    std::optional<QString> closeOrderBlockingReason(const AppLocalizations& l10n) const;
    std::optional<QString> closeOrderBlockingReason() const;
    std::optional<QString> closeCashBlockingReason(const AppLocalizations& l10n) const;
    std::optional<QString> closeCashBlockingReason() const;
};

// More than one cent to pay: an amount that can be paid at all.
bool hasAmountToSettle(double grandTotal);

} // namespace mesavo
