#pragma once

#include "payments/payments_backend.h"

namespace mesavo {

class AppState;
class PreferenceStore;

// The payments sheet's road on the desktop: every operation goes through the application state, and a
// state refusal's message is the refusal text. Follows the state's order changes.
class AppStatePaymentsBackend : public PaymentsBackend {
    Q_OBJECT
public:
    AppStatePaymentsBackend(AppState& state, PreferenceStore& store, GenericOrderPtr order, QObject* parent = nullptr);
    ~AppStatePaymentsBackend() override;

    QCoro::Task<QStringList> paymentMethods() override;
    QCoro::Task<PaymentsOutcome> addPayment(QString method, double amount, std::optional<Json> metadata,
                                            QString mode) override;
    QCoro::Task<PaymentsOutcome> removePayment(int index) override;
    QCoro::Task<PaymentsOutcome> clearPayments() override;
    QCoro::Task<PaymentsOutcome> updateAdjustments(double deliveryFee, double discount,
                                                   double serviceFeePercent) override;
    // Stamps the open cash session on the order first; a refusal puts the earlier session back. An order
    // already closed is refused (an order out for delivery still closes).
    QCoro::Task<PaymentsOutcome> closeOrder() override;

private:
    GenericOrderPtr current() const;

    AppState& m_state;
    PreferenceStore& m_store;
    GenericOrderPtr m_order;
    quint64 m_listener = 0;
};

} // namespace mesavo
