/*
 * Builds the arguments that create an order from the new-order form, and the two short texts that
 * summarise it. submit reads the draft and the current orders without changing either, and settles
 * the label by type: the trimmed text or the next free number for a table, the trimmed text for
 * the counter, the customer's name for a delivery. Customer and courier data go into the arguments
 * for a delivery alone, so what another type left in the draft is not sent.
 */
#include "orders/creation/new_order_draft.h"

#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/currency_input.h"
#include "orders/creation/courier_choices.h"

#include <QSet>
#include <algorithm>

namespace mesavo {

int NewOrderDraft::nextTableNumber(const QList<GenericOrderPtr>& orders)
{
    QSet<int> taken;
    for (const auto& order : orders) {
        if (!order || order->type != GenericOrderType::mesa)
            continue;
        bool ok = false;
        const int n = order->label.toInt(&ok);
        // A label that is not a whole number goes in as 0, which the search from 1 never meets.
        // Labels "1", "3" and "Varanda" give {1, 3, 0}, so the result is 2.
        taken.insert(ok ? n : 0);
    }
    int n = 1;
    while (taken.contains(n))
        ++n;
    return n;
}

NewOrderDraft::Submission NewOrderDraft::submit(const QList<GenericOrderPtr>& orders) const
{
    OrdersStateFacade::CreateOrderArgs args;
    args.type = type;
    args.createdBy = QStringLiteral("Servidor");
    args.label = labelText.trimmed();
    if (type == GenericOrderType::mesa && args.label.isEmpty())
        args.label = QString::number(nextTableNumber(orders));
    if (type != GenericOrderType::delivery)
        return {args, std::nullopt};

    if (!customer)
        return {std::nullopt, Refusal::customerMissing};
    args.customerId = customer->id;
    args.label = customer->name;
    args.deliveryFee = customer->defaultDeliveryFee;
    args.deliveryAddress = QString(customer->address + QStringLiteral(", ") + customer->number);
    const QString courierName = courierNameText.trimmed();
    // A blank name leaves both the name snapshot and the assignment time unset, so the two are
    // filled together or not at all.
    if (!courierName.isEmpty()) {
        args.courierNameSnapshot = courierName;
        args.courierAssignedAt = Clock::now();
    }
    args.courierId = resolvedCourierId(courier, courierName);
    // A parsed cost of 1500000 becomes 999999, and a negative one becomes 0.
    args.courierCost = std::clamp(parseCurrencyInput(courierCostText), 0.0, kMaxCourierCost);
    return {args, std::nullopt};
}

QString NewOrderDraft::customerSummary(const AppLocalizations& l10n) const
{
    switch (type) {
    case GenericOrderType::delivery:
        return customer ? customer->name : l10n.newOrderChooseCustomer();
    case GenericOrderType::balcao: {
        const QString name = labelText.trimmed();
        return name.isEmpty() ? l10n.newOrderNoCustomer() : name;
    }
    case GenericOrderType::mesa:
        break;
    }
    return l10n.newOrderNoCustomer();
}

QString NewOrderDraft::typeSummary(const AppLocalizations& l10n) const
{
    switch (type) {
    case GenericOrderType::delivery:
        return customer ? QString(customer->address + QStringLiteral(", ") + customer->number)
                        : l10n.newOrderAwaitingCustomer();
    case GenericOrderType::balcao:
        return l10n.counter();
    case GenericOrderType::mesa:
        break;
    }
    const QString label = labelText.trimmed();
    return label.isEmpty() ? l10n.newOrderAutomaticNumber() : QString(l10n.table() + QLatin1Char(' ') + label);
}

} // namespace mesavo
