/*
 * Carries the payment operations of one order to the host and turns each answer into an accepted
 * or refused outcome. Payment and adjustment changes share one path: the client's request service
 * sends a command and returns a ticket, and answerOf waits on it. Closing uses the client's
 * closeOrder, which yields a bool, with the reason read from the client's last error. A new detail
 * for the same order id replaces the held order, so later commands carry its version.
 */
#include "lan/client/local_net_client_payments_backend.h"

#include "l10n/app_localizations_lookup.h"

#include <QPointer>

namespace mesavo::lan {

LocalNetClientPaymentsBackend::LocalNetClientPaymentsBackend(LocalNetClient& client, GenericOrderPtr order,
                                                             QObject* parent)
    : PaymentsBackend(parent), m_client(client), m_order(std::move(order))
{
    // Having this as context object makes Qt drop the connection when the backend is destroyed.
    QObject::connect(&client, &LocalNetClient::orderDetailReceived, this, [this](const GarcomOrderDetail& detail) {
        if (!detail.order || !m_order || detail.order->id != m_order->id)
            return;
        m_order = detail.order;
        Q_EMIT orderUpdated(m_order);
    });
}

QCoro::Task<PaymentsOutcome> LocalNetClientPaymentsBackend::answerOf(LocalNetCommandTicket ticket)
{
    QPointer<LocalNetClientPaymentsBackend> self(this);
    // Read first, because the next line moves the ticket away.
    const bool written = ticket.written;
    auto wait = m_client.answerOf(std::move(ticket));
    const LocalNetCommandAnswer answer = co_await std::move(wait);
    // The backend may be destroyed during the wait; the QPointer is then null and no member may be
    // touched.
    if (!self)
        co_return PaymentsOutcome::refuse(lookupInterfaceAppLocalizations()->waiterLinkClosed());
    if (answer.success)
        co_return PaymentsOutcome::accept();
    // The host's refusal, or a frame that never left, reads as an error; a closed link or silence as itself.
    const bool refused = answer.fromHost || !written;
    co_return PaymentsOutcome::refuse(refused ? lookupInterfaceAppLocalizations()->uiErro2(answer.message) : answer.message);
}

QCoro::Task<QStringList> LocalNetClientPaymentsBackend::paymentMethods() { co_return m_client.cachedPaymentMethods(); }

QCoro::Task<PaymentsOutcome> LocalNetClientPaymentsBackend::addPayment(QString method, double amount,
                                                                       std::optional<Json> metadata, QString mode)
{
    // The held order's version goes along as the expected one, as in removePayment and
    // clearPayments.
    auto ticket = m_client.requests().addPayment(m_order->id, method, amount, metadata, m_order->syncVersion, mode);
    auto answer = answerOf(std::move(ticket));
    co_return co_await std::move(answer);
}

QCoro::Task<PaymentsOutcome> LocalNetClientPaymentsBackend::removePayment(int index)
{
    auto ticket = m_client.requests().removePayment(m_order->id, index, m_order->syncVersion);
    auto answer = answerOf(std::move(ticket));
    co_return co_await std::move(answer);
}

QCoro::Task<PaymentsOutcome> LocalNetClientPaymentsBackend::clearPayments()
{
    auto ticket = m_client.requests().clearPayments(m_order->id, m_order->syncVersion);
    auto answer = answerOf(std::move(ticket));
    co_return co_await std::move(answer);
}

QCoro::Task<PaymentsOutcome> LocalNetClientPaymentsBackend::updateAdjustments(double deliveryFee, double discount,
                                                                              double serviceFeePercent)
{
    // The arguments change places: updateAdjustments(5, 2, 10) sends discount 2, service fee 10,
    // delivery fee 5.
    auto ticket = m_client.requests().updateOrderAdjustments(m_order->id, discount, serviceFeePercent, deliveryFee);
    auto answer = answerOf(std::move(ticket));
    co_return co_await std::move(answer);
}

QCoro::Task<PaymentsOutcome> LocalNetClientPaymentsBackend::closeOrder()
{
    auto close = m_client.closeOrder(m_order->id);
    const bool closed = co_await std::move(close);
    if (closed)
        co_return PaymentsOutcome::accept();
    // An unset and an empty last error both fall back to the general text.
    const QString reason = m_client.lastError().value_or(QString());
    co_return PaymentsOutcome::refuse(reason.isEmpty() ? lookupInterfaceAppLocalizations()->waiterLinkCloseOrderFailed() : reason);
}

} // namespace mesavo::lan
