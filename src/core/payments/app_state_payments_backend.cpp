/*
 * Carries out the payments sheet's operations on one order by calling the application state and
 * turning the result into an outcome. The operations that change the order catch what the state
 * throws and hand it to refusalOf, so such failures reach the sheet as refusal text rather than as
 * exceptions. Alongside them, a listener on the state's order changes sends the order out through
 * orderUpdated. The state and the store are held by reference and must outlive this object.
 */
#include "payments/app_state_payments_backend.h"

#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"
#include "state/state_error.h"

#include <QDebug>

namespace mesavo {

namespace {

// A state refusal carries the user's text; any other failure is shown by its own text.
PaymentsOutcome refusalOf(const std::exception_ptr& error)
{
    // Rethrowing lets the handlers sort the failure by type; they are tried in order, so
    // StateError stands before the general case. The pointer must not be null, so callers come
    // here only after something was caught.
    try {
        std::rethrow_exception(error);
    } catch (const StateError& refusal) {
        return PaymentsOutcome::refuse(refusal.message());
    } catch (const std::exception& failure) {
        qWarning().noquote() << "[Payments] operation failed:" << failure.what();
        return PaymentsOutcome::refuse(QString::fromUtf8(failure.what()));
    } catch (...) {
        return PaymentsOutcome::refuse(QStringLiteral("Desconhecido"));
    }
}

} // namespace

AppStatePaymentsBackend::AppStatePaymentsBackend(AppState& state, PreferenceStore& store, GenericOrderPtr order,
                                                 QObject* parent)
    : PaymentsBackend(parent), m_state(state), m_store(store), m_order(std::move(order))
{
    // The listener captures this, so the destructor has to cancel it. It looks at no argument:
    // each event in the stream sends this order again, changed or not.
    m_listener = m_state.orderChangesStream().listen([this] { Q_EMIT orderUpdated(current()); });
}

AppStatePaymentsBackend::~AppStatePaymentsBackend() { m_state.orderChangesStream().cancel(m_listener); }

GenericOrderPtr AppStatePaymentsBackend::current() const
{
    // Looked up by id each time, as the state may hold another object by now. The order given at
    // construction is the fallback when the state finds none.
    if (auto held = m_state.findGenericOrder(m_order->id))
        return held;
    return m_order;
}

QCoro::Task<QStringList> AppStatePaymentsBackend::paymentMethods()
{
    co_return PaymentMethodsRepository(m_store).load(PaymentMethodsRepository::currentCurrencyCode());
}

QCoro::Task<PaymentsOutcome> AppStatePaymentsBackend::addPayment(QString method, double amount,
                                                                 std::optional<Json> metadata, QString mode)
{
    PaymentsStateFacade::AddPaymentArgs args;
    args.orderId = m_order->id;
    args.method = std::move(method);
    args.metadata = std::move(metadata);
    args.paymentModeToLock = std::move(mode);
    args.amount = amount;
    std::exception_ptr error;
    // Both the call and the await are inside the try, so a failure before the first suspension and
    // one after it are handled alike.
    try {
        auto adding = m_state.addGenericOrderPayment(std::move(args));
        co_await adding;
    } catch (...) {
        error = std::current_exception();
    }
    co_return error ? refusalOf(error) : PaymentsOutcome::accept();
}

QCoro::Task<PaymentsOutcome> AppStatePaymentsBackend::removePayment(int index)
{
    std::exception_ptr error;
    try {
        auto removing = m_state.removeGenericOrderPayment(m_order->id, index);
        co_await removing;
    } catch (...) {
        error = std::current_exception();
    }
    co_return error ? refusalOf(error) : PaymentsOutcome::accept();
}

QCoro::Task<PaymentsOutcome> AppStatePaymentsBackend::clearPayments()
{
    // This state call is not awaited, so the outcome is reached without a suspension.
    try {
        m_state.clearGenericOrderPayments(m_order->id);
    } catch (...) {
        co_return refusalOf(std::current_exception());
    }
    co_return PaymentsOutcome::accept();
}

QCoro::Task<PaymentsOutcome> AppStatePaymentsBackend::updateAdjustments(double deliveryFee, double discount,
                                                                        double serviceFeePercent)
{
    std::exception_ptr error;
    try {
        auto updating = m_state.updateGenericOrderAdjustments(m_order->id, deliveryFee, discount, serviceFeePercent);
        co_await updating;
    } catch (...) {
        error = std::current_exception();
    }
    co_return error ? refusalOf(error) : PaymentsOutcome::accept();
}

QCoro::Task<PaymentsOutcome> AppStatePaymentsBackend::closeOrder()
{
    // Asks the state afresh, since the order given at construction may show an older status.
    const GenericOrderPtr order = current();
    if (order->status == GenericOrderStatus::closed)
        co_return PaymentsOutcome::refuse(m_state.localization()->uiPedidoJaEstaFechado());
    std::exception_ptr error;
    try {
        auto closing = m_state.closeGenericOrder(order->id, std::nullopt, std::nullopt, true);
        co_await closing;
    } catch (...) {
        error = std::current_exception();
    }
    co_return error ? refusalOf(error) : PaymentsOutcome::accept();
}

} // namespace mesavo
