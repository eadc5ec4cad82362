/*
 * Compares a delivery edit with the order as it stands and words each difference as a history
 * entry. Texts are compared trimmed and amounts in cents, so stray spaces or fractions of a cent
 * leave no trace. The order supplies the old side, so this must run before the edit is written to
 * it. Nothing is changed or saved here.
 */
#include "state/orders/order_delivery_history.h"

#include "l10n/app_localizations.h"
#include "models/money.h"

namespace mesavo {

namespace {
// Blank texts count as none: the sheet stores no blank address or courier name.
QString shown(const std::optional<QString>& text) { return text.value_or(QString()).trimmed(); }

// Falls back to the id when there is no lookup, no name or a blank name, so the entry still says
// which customer was meant.
QString customerShown(const QString& id, const CustomerNameLookup& lookup)
{
    const auto name = lookup ? lookup(id) : std::nullopt;
    return name && !name->trimmed().isEmpty() ? name->trimmed() : id;
}
} // namespace

QList<DeliveryHistoryMutation> buildDeliveryEditHistoryMutations(const CurrencyFormat& currency,
                                                                 const GenericOrder& order, const DeliveryEdit& edit,
                                                                 const CustomerNameLookup& customerName,
                                                                 const AppLocalizations& l10n)
{
    using Action = OrderHistoryAction;
    QList<DeliveryHistoryMutation> out;

    // The fee: a removed fee is recorded too, as a change to nothing.
    const qint64 oldFee = moneyCents(order.deliveryFee);
    // In cents, 5.00 and 5.001 are the same fee and add no entry. A fee going from 5 to 0 takes
    // the changed branch below, as the old one is not zero.
    const qint64 newFee = moneyCents(edit.deliveryFee);
    if (oldFee != newFee) {
        if (oldFee == 0)
            out.append({Action::deliveryFeeApplied, l10n.historyDescDeliveryFeeApplied(currency.format(edit.deliveryFee)), {}});
        else
            out.append({Action::deliveryFeeChanged,
                        l10n.historyDescDiscountChanged(currency.format(order.deliveryFee), currency.format(edit.deliveryFee)),
                        {}});
    }

    const QString oldCustomer = shown(order.customerId);
    const QString newCustomer = shown(edit.customerId);
    // Ids are compared, not names; names are looked up only for the text. A removal is filed under
    // customerChanged, with its own sentence.
    if (oldCustomer != newCustomer) {
        if (oldCustomer.isEmpty())
            out.append({Action::customerAssigned, l10n.historyDescCustomerAssigned(customerShown(newCustomer, customerName)), {}});
        else if (newCustomer.isEmpty())
            out.append({Action::customerChanged, l10n.historyDescCustomerRemoved(customerShown(oldCustomer, customerName)), {}});
        else
            out.append({Action::customerChanged,
                        l10n.historyDescCustomerChanged(customerShown(oldCustomer, customerName),
                                                        customerShown(newCustomer, customerName)),
                        {}});
    }

    const QString oldAddress = shown(order.deliveryAddress);
    const QString newAddress = shown(edit.deliveryAddress);
    // Setting, removing and changing the address share one action; only the description differs.
    if (oldAddress != newAddress) {
        QString description;
        if (oldAddress.isEmpty())
            description = l10n.historyDescDeliveryAddressSet(newAddress);
        else if (newAddress.isEmpty())
            description = l10n.historyDescDeliveryAddressRemoved(oldAddress);
        else
            description = l10n.historyDescDeliveryAddressChanged(oldAddress, newAddress);
        out.append({Action::deliveryAddressChanged, description, {}});
    }

    // The courier as the ticket shows it: the snapshot, else the name.
    const QString oldCourier = shown(order.courierNameSnapshot ? order.courierNameSnapshot : order.courierName);
    // The edit's name stands against the order's snapshot. A snapshot that is present but blank
    // still wins over courierName and reads as no courier.
    const QString newCourier = shown(edit.courierName);
    // Names decide here: another courier id under the same name, or a new assignment time alone,
    // adds no entry.
    if (oldCourier != newCourier) {
        QString description;
        if (oldCourier.isEmpty())
            description = l10n.historyDescCourierAssigned(newCourier);
        else if (newCourier.isEmpty())
            description = l10n.historyDescCourierRemoved(oldCourier);
        else
            description = l10n.historyDescCourierChanged(oldCourier, newCourier);
        // Courier entries carry the same action as an address change, so the action group is what
        // tells the two apart.
        out.append({Action::deliveryAddressChanged, description, kDeliveryCourierActionGroup});
    }
    // Checked apart from the name, so changing both the courier and the cost gives two entries.
    if (moneyCents(order.courierCost) != moneyCents(edit.courierCost))
        out.append({Action::deliveryAddressChanged,
                    l10n.historyDescCourierCostChanged(currency.format(order.courierCost), currency.format(edit.courierCost)),
                    kDeliveryCourierActionGroup});
    return out;
}

} // namespace mesavo
