#pragma once

#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/generic_order.h"
#include "state/orders/orders_state_facade.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;

// What the new-order form holds while it is open. A change of type changes the type only: the one label
// text serves the table and the counter, and the customer, courier and texts come back with their type.
struct NewOrderDraft {
    GenericOrderType type = GenericOrderType::mesa;
    QString labelText; // the table label, or the counter customer's name
    QString courierNameText;
    QString courierCostText; // money input text
    std::optional<Customer> customer;
    std::optional<DeliveryCourier> courier;
    QList<DeliveryCourier> couriers; // the form's own list, extended by a quick add

    static constexpr double kMaxCourierCost = 999999;

    // A delivery needs a customer; the form then stays open with what was typed.
    enum class Refusal { customerMissing };
    struct Submission {
        std::optional<OrdersStateFacade::CreateOrderArgs> args;
        std::optional<Refusal> refusal;
    };
    // The creation arguments, by creator "Servidor". The state gives the order its own id, number, service
    // fee and cash session.
    Submission submit(const QList<GenericOrderPtr>& orders) const;

    // The smallest n >= 1 that no table order (whatever its status) has as its label read as an integer.
    static int nextTableNumber(const QList<GenericOrderPtr>& orders);

    QString customerSummary(const AppLocalizations& l10n) const;
    QString typeSummary(const AppLocalizations& l10n) const;
};

} // namespace mesavo
