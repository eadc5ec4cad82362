#pragma once

#include "lan/client/local_net_client.h"
#include "payments/payments_backend.h"

namespace mesavo::lan {

// The payments sheet's road on a waiter terminal: every operation is a command to the host, accepted only
// on the host's answer to that very command (the host answers one socket's commands in order).
class LocalNetClientPaymentsBackend : public PaymentsBackend {
    Q_OBJECT
public:
    LocalNetClientPaymentsBackend(LocalNetClient& client, GenericOrderPtr order, QObject* parent = nullptr);

    QCoro::Task<QStringList> paymentMethods() override;
    QCoro::Task<PaymentsOutcome> addPayment(QString method, double amount, std::optional<Json> metadata,
                                            QString mode) override;
    QCoro::Task<PaymentsOutcome> removePayment(int index) override;
    QCoro::Task<PaymentsOutcome> clearPayments() override;
    QCoro::Task<PaymentsOutcome> updateAdjustments(double deliveryFee, double discount,
                                                   double serviceFeePercent) override;
    QCoro::Task<PaymentsOutcome> closeOrder() override;

    GenericOrderPtr order() const { return m_order; }

private:
    QCoro::Task<PaymentsOutcome> answerOf(LocalNetCommandTicket ticket);

    LocalNetClient& m_client;
    GenericOrderPtr m_order;
};

} // namespace mesavo::lan
