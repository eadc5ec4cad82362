#pragma once

#include "models/currency_format.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/generic_order.h"
#include "shell/desktop_scope.h"

#include <QFrame>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace mesavo::ui {

class DeliveryCourierEditor;
class MoneyLineEdit;

// The delivery data of one delivery order: customer (when customers are given), address, fee and the
// courier. "Aplicar" hands the edit to the state, which writes, tells the waiters and saves; the sheet
// itself writes nothing into the order. The read-only form shows the fields for the waiter terminal, and
// for a closed order, whose delivery changes only after a reopen (it then says so).
class DeliverySheet : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        GenericOrderPtr order;
        QList<Customer> customers;
        QList<DeliveryCourier> couriers;
        bool readOnly = false;
    };

    DeliverySheet(const DesktopScope& scope, Inputs inputs, QWidget* parent = nullptr);

    // Builds the edit and hands it to the state; false (and a snackbar) when the state refused it, and
    // false in the read-only form or while an earlier apply runs.
    QCoro::Task<bool> apply();
    bool readOnly() const { return m_readOnly; }

    const QList<DeliveryCourier>& couriers() const { return m_couriers; }
    const std::optional<DeliveryCourier>& chosenCourier() const { return m_chosen; }
    DeliveryCourierEditor* courierEditor() const { return m_courierEditor; }

    // Opens the sheet over the parent; true after "Aplicar". Does nothing (false) unless the order is a
    // delivery order.
    static QCoro::Task<bool> open(QWidget* parent, const DesktopScope& scope, Inputs inputs);

Q_SIGNALS:
    void applied();
    void closeRequested();

private:
    QCoro::Task<std::optional<DeliveryCourier>> addCourierQuickly();
    QCoro::Task<> applyAndClose();

    const DesktopScope& m_scope;
    Inputs m_inputs;
    QList<DeliveryCourier> m_couriers;
    std::optional<DeliveryCourier> m_chosen;
    std::optional<QString> m_customerId;
    QComboBox* m_customer = nullptr;
    QPlainTextEdit* m_address;
    MoneyLineEdit* m_fee;
    DeliveryCourierEditor* m_courierEditor;
    QPushButton* m_apply = nullptr;
    bool m_readOnly = false;
    bool m_applying = false;
};

// The ticket's card of a delivery order's courier: the name, what the delivery costs the store and what is
// left of the fee. A tap opens the delivery sheet when an action is given.
class DeliveryCourierCard : public QFrame {
    Q_OBJECT
public:
    DeliveryCourierCard(const AppLocalizations& l10n, const CurrencyFormat& currency, const GenericOrder& order,
                        std::function<void()> onTap = {}, QWidget* parent = nullptr);

    // Shown only for delivery orders whose courier name is not blank.
    static bool appliesTo(const GenericOrder& order);
    QString detailText() const { return m_detail; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    QString m_detail;
};

} // namespace mesavo::ui
