#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/local_date_time.h"
#include "models/order_financial_check.h"
#include "state/cash/cash_state_store.h"
#include "state/store/record_repositories.h"

#include <functional>
#include <optional>

namespace mesavo {

class AppLocalizations;

// The rules and writes of cash sessions. A refusal throws before anything changes.
class AppStateCashSessionService {
public:
    using NowFunction = std::function<LocalDateTime()>;
    using IdFactory = std::function<QString(const LocalDateTime&)>;

    // Defaults: the core clock, and ids from the epoch milliseconds of the given time.
    explicit AppStateCashSessionService(NowFunction now = {}, IdFactory ids = {});

    static QString defaultId(const LocalDateTime& at);

    CashSessionPtr openCashSession(CashSessionsRepository& repository, CashStateStore& cash,
                                   const std::optional<QString>& operatorName, double initialAmount,
                                   const std::optional<QString>& note = {}) const;
    // StateArgumentError for an amount not above 0; StateError for an unknown or closed session.
    CashMovement addCashMovement(CashSessionsRepository& repository, CashStateStore& cash,
                                 const std::optional<QString>& note, const QString& sessionId, CashMovementType type,
                                 double amount) const;

    // The orders of the session: those stamped with its id, else those created within its hours.
    static QList<GenericOrderPtr> ordersForSessionView(const QList<CashSession>& sessions,
                                                       const QList<GenericOrderPtr>& orders, const QString& sessionId,
                                                       const LocalDateTime& now);
    static QList<OrderFinancialCheck> financialChecksView(const QList<CashSession>& sessions, const OrderItemsById& items,
                                                          const QList<GenericOrderPtr>& orders, const QString& sessionId,
                                                          const LocalDateTime& now);
    // The first three blocking orders with their reasons; withRemainder adds "mais N pedido(s)" beyond them.
    static QString buildCloseCashBlockingMessage(const QList<OrderFinancialCheck>& blocking, const AppLocalizations& l10n,
                                                 bool withRemainder);

    // What closing a session changes: the session, its orders that belong to no session yet (they take its
    // id) and every session's value with this one closed, to be stored together.
    struct CashClosure {
        CashSessionPtr session; // the state's own, still open
        CashSession closed;
        QList<CashSession> sessions;
        QList<GenericOrderPtr> toStamp;
    };
    // The close of the session over the given orders (the state's own, merged with the stored ones), without
    // changing or writing anything. None for an unknown session; StateError for a closed one or while an
    // order blocks.
    std::optional<CashClosure> planCashClosure(const CashStateStore& cash, const QString& sessionId,
                                               const std::optional<QString>& note, const QList<GenericOrderPtr>& orders,
                                               const OrderItemsById& items, double closingAmount,
                                               const AppLocalizations& l10n) const;

    void loadCashSessions(CashSessionsRepository& repository, CashStateStore& cash) const;

    LocalDateTime now() const { return m_now(); }

private:
    NowFunction m_now;
    IdFactory m_ids;
};

} // namespace mesavo
