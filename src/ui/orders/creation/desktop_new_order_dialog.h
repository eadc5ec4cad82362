#pragma once

#include "kit/desktop_customer_dialog.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "orders/creation/new_order_draft.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mesavo::ui {

class DeliveryCourierEditor;
class IconLabel;

// What the new-order form is given by its owner (the orders board, the waiter terminal's host side).
struct NewOrderInputs {
    QList<Customer> customers;
    QList<DeliveryCourier> couriers; // every courier, as stored when the form opens
    bool customersLoading = false;
    QList<GenericOrderPtr> orders; // consulted for the automatic table number
    // Registers a customer (the customer form, stored by the owner); none when it was closed.
    std::function<QCoro::Task<std::optional<Customer>>()> onCreateCustomer;
    // Edits the chosen customer; the answer replaces the choice when it keeps the id.
    std::function<QCoro::Task<std::optional<Customer>>(Customer)> onEditCustomer;
    // The settings' courier form (DesktopServices::courierForm); empty: no quick add.
    std::function<QCoro::Task<std::optional<DeliveryCourier>>(QWidget*)> courierForm;
    // Stores a courier registered on the spot and returns the stored list (AppState::saveDeliveryCourier).
    std::function<QList<DeliveryCourier>(const DeliveryCourier&)> saveCourier;
    QString localeName; // money fields
    QString prefix;
};

// The desktop new-order dialog (1020 x 760): the type cards on the left, the chosen type's fields and the
// summary on the right, cancel and create below. It creates nothing: it answers the creation arguments.
class DesktopNewOrderDialog : public DesktopCustomerDialog {
    Q_OBJECT
public:
    DesktopNewOrderDialog(const AppLocalizations& l10n, NewOrderInputs inputs, QWidget* parent);

    static QCoro::Task<std::optional<OrdersStateFacade::CreateOrderArgs>> ask(QWidget* parent,
                                                                             const AppLocalizations& l10n,
                                                                             NewOrderInputs inputs);

    const NewOrderDraft& draft() const { return m_draft; }
    const std::optional<OrdersStateFacade::CreateOrderArgs>& result() const { return m_result; }
    void setType(GenericOrderType type);
    void submit();

private:
    QWidget* buildBody();
    QWidget* buildFooter();
    void rebuildFields();
    void refreshTypeCards();
    void refreshSummary();
    QWidget* customerBox(QWidget* parent);
    QCoro::Task<> openCustomerPicker();
    QCoro::Task<> editCustomer();
    QCoro::Task<std::optional<DeliveryCourier>> addCourierQuickly();

    const AppLocalizations& m_l10n;
    NewOrderInputs m_inputs;
    NewOrderDraft m_draft;
    std::optional<OrdersStateFacade::CreateOrderArgs> m_result;
    QList<QWidget*> m_typeCards;
    QWidget* m_panelIcon = nullptr;
    QLabel* m_panelTitle = nullptr;
    QLabel* m_panelDescription = nullptr;
    QVBoxLayout* m_fieldsLayout = nullptr;
    QWidget* m_fields = nullptr;
    DeliveryCourierEditor* m_courierEditor = nullptr;
    QLabel* m_customerSummary = nullptr;
    QLabel* m_typeTitle = nullptr;
    IconLabel* m_typeIcon = nullptr;
    QLabel* m_typeSummary = nullptr;
};

} // namespace mesavo::ui
