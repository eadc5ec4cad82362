/*
 * Compares an order's discount, service fee and delivery fee with the new values and words each
 * difference as a history entry. The old values are read from the order itself, so the entries
 * must be built before the new ones are written to it. Nothing is changed or saved here: the
 * caller gets the list, discount first, then service fee, then delivery fee.
 */
#include "state/orders/order_adjustment_service.h"

#include "l10n/app_localizations.h"
#include "models/currency_format.h"

namespace mesavo {

namespace {
// The decimal separator follows the locale of the catalogue, so the number matches the language of
// the sentence around it.
QString percentText(double percent, const AppLocalizations& l10n)
{
    return serviceFeePercentNumber(percent, localeDecimalSeparator(l10n.localeName()));
}
} // namespace

QList<OrderHistoryMutation> OrderAdjustmentService::buildOrderAdjustmentHistoryMutations(
    const CurrencyFormat& currency, const GenericOrder& order, double deliveryFee, double discountValue,
    double serviceFeePercent, const AppLocalizations& l10n)
{
    QList<OrderHistoryMutation> result;
    const double oldDiscount = order.discountValue;
    // Exact comparison of the doubles. From 0 to 10 is applied, from 10 to 0 removed, from 10 to
    // 15 changed; a negative new value gives no entry.
    if (discountValue != oldDiscount) {
        if (discountValue > 0 && oldDiscount == 0)
            result.append({OrderHistoryAction::discountApplied,
                           l10n.historyDescDiscountApplied(currency.format(discountValue))});
        else if (discountValue == 0 && oldDiscount > 0)
            result.append({OrderHistoryAction::discountRemoved,
                           l10n.historyDescDiscountRemoved(currency.format(oldDiscount))});
        else if (discountValue > 0)
            result.append({OrderHistoryAction::discountChanged,
                           l10n.historyDescDiscountChanged(currency.format(oldDiscount), currency.format(discountValue))});
    }
    // New percent first, old second, the reverse of the order in which the texts name them.
    if (auto fee = buildServiceFeeHistoryMutation(serviceFeePercent, order.serviceFeePercent, l10n))
        result.append(*fee);
    const double oldDelivery = order.deliveryFee;
    // A delivery fee that goes to zero adds no entry here; from 0 to 5 is applied, from 5 to 8 is
    // changed.
    if (deliveryFee != oldDelivery && deliveryFee > 0) {
        if (oldDelivery == 0)
            result.append({OrderHistoryAction::deliveryFeeApplied,
                           l10n.historyDescDeliveryFeeApplied(currency.format(deliveryFee))});
        else
            result.append({OrderHistoryAction::deliveryFeeChanged,
                           l10n.historyDescDiscountChanged(currency.format(oldDelivery), currency.format(deliveryFee))});
    }
    return result;
}

std::optional<OrderHistoryMutation> OrderAdjustmentService::buildServiceFeeHistoryMutation(double newPercent,
                                                                                         double oldPercent,
                                                                                         const AppLocalizations& l10n)
{
    // Equal percents give no entry, so the caller can pass the values without comparing them
    // first.
    if (newPercent == oldPercent)
        return std::nullopt;
    if (newPercent > 0 && oldPercent == 0)
        return OrderHistoryMutation{OrderHistoryAction::serviceFeeApplied,
                                    l10n.historyDescServiceFeeApplied(percentText(newPercent, l10n))};
    if (newPercent == 0 && oldPercent > 0)
        return OrderHistoryMutation{OrderHistoryAction::serviceFeeRemoved,
                                    l10n.historyDescServiceFeeRemoved(percentText(oldPercent, l10n))};
    if (newPercent > 0)
        return OrderHistoryMutation{OrderHistoryAction::serviceFeeChanged,
                                    l10n.historyDescServiceFeeChanged(percentText(oldPercent, l10n), percentText(newPercent, l10n))};
    // Reached with a negative new percent, or with zero after a negative old one: neither has an
    // entry.
    return std::nullopt;
}

} // namespace mesavo
