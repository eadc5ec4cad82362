#pragma once

#include "state/cash/app_state_cash_session_service.h"
#include "state/app_state_providers.h"
#include "state/ports/cash_reminder_port.h"
#include "state/ports/usage_telemetry_port.h"
#include "state/cash/cash_state_store.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/store/record_repositories.h"
#include "state/runtime_state_store.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Cash sessions: opening, movements, closing and the orders of a session.
class CashStateFacade {
public:
    CashStateFacade(PreferenceStore& store, CashStateStore& cash, OrdersStateStore& orders, RuntimeStateStore& runtime,
                    CashSessionsRepository& sessions, OrdersRepository& ordersRepository,
                    NotifyFunction notify,
                    std::function<void()> notifyOrderChangeOnly);

    QCoro::Task<CashSessionPtr> openCashSession(std::optional<QString> operatorName, double initialAmount,
                                                std::optional<QString> note = {});
    QCoro::Task<CashMovement> addCashMovement(QString sessionId, std::optional<QString> note, CashMovementType type,
                                              double amount);
    // The closed session and its newly stamped orders are stored in one transaction; when it fails, memory
    // is left as it was and the close is refused with StateError (saveFailedNothingChanged).
    QCoro::Task<bool> closeCashSession(QString sessionId, std::optional<QString> note, double closingAmount);
    QCoro::Task<> reloadCashSessions();
    QList<GenericOrderPtr> getOrdersForCashSession(const QString& sessionId, const QList<GenericOrderPtr>& orders) const;

    // Where "cash_sessions_opened" and "cash_sessions_closed" are counted, and the closing reminders; none
    // leaves them out.
    void setUsageTelemetry(std::shared_ptr<UsageTelemetryPort> telemetry) { m_telemetry = std::move(telemetry); }
    void setCashReminders(std::shared_ptr<CashReminderPort> reminders) { m_reminders = std::move(reminders); }
    void setService(AppStateCashSessionService service) { m_service = std::move(service); }

private:
    void countUsage(const QString& metric);

    PreferenceStore& m_store;
    CashStateStore& m_cash;
    OrdersStateStore& m_orders;
    RuntimeStateStore& m_runtime;
    CashSessionsRepository& m_sessions;
    OrdersRepository& m_ordersRepository;
    NotifyFunction m_notify;
    std::function<void()> m_notifyOrderChangeOnly;
    AppStateCashSessionService m_service;
    std::shared_ptr<UsageTelemetryPort> m_telemetry;
    std::shared_ptr<CashReminderPort> m_reminders;
};

} // namespace mesavo
