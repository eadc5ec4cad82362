#pragma once

#include "models/cash_session.h"
#include "state/cash/cash_state_store.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/json_read.h"
#include "models/local_date_time.h"
#include "models/order_financial_check.h"

#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace mesavo {

class AppLocalizations;

// The status filter of the orders board; held in memory only.
enum class OrdersStatusFilter { open, closed, online };

// The entries of an order card's menu that carry a value, in declaration order.
enum class OrderListItemMenuAction { details, history, changeType, changeTable, print };

// One entry of a card's menu: a value, or the close/reopen or delete entry that carry none.
struct OrderMenuEntry {
    enum class Kind { action, toggleOpen, remove };
    Kind kind = Kind::action;
    OrderListItemMenuAction action = OrderListItemMenuAction::details;
    QString label;
    bool operator==(const OrderMenuEntry&) const = default;
};

// An online order waiting to be imported, as the board shows it: the raw map and its presentation, whose id
// is "pending-online:" and the online order's id.
struct PendingOnlineBoardOrder {
    Json raw;
    GenericOrderPtr presentation;
};

inline constexpr const char* kPendingOnlinePrefix = "pending-online:";

// What the board is built from, copied from the state.
struct OrdersBoardSource {
    QList<GenericOrderPtr> orders; // every order the state holds, in creation order
    OrderItemsById items;
    std::optional<QString> cashSessionId; // the open session; none: no session orders at all
    // With no open session: the session closed last, whose closed orders the board points to.
    std::optional<QString> lastClosedSessionId;
    int retentionHours = 3;
    QList<PendingOnlineBoardOrder> pending; // in the order the online service gave
};

// The board's inputs of one build.
struct OrdersBoardInputs {
    QList<GenericOrderPtr> orders; // the shown list
    QSet<QString> pendingIds;
    int openCount = 0;
    int closedCount = 0;
    int onlineCount = 0;
    int shownCount = 0;
    bool hasAnyOrders = false;
    bool hasVisibleOrders = false;
    bool showRetentionNotice = false;
    int retentionHours = 3;
    // With no open session: the closed orders of the session closed last, which the board does not list.
    int closedInLastSession = 0;
    std::optional<QString> lastClosedSessionId;
};

// One column of the kanban board.
struct KanbanColumnInputs {
    GenericOrderType type = GenericOrderType::mesa;
    QList<GenericOrderPtr> orders; // oldest first
    double total = 0;
};

// The figures of one desktop card; the page formats the money.
struct DesktopOrderCardInputs {
    QString title;
    QString elapsedText;
    int itemCount = 0;
    bool isOpen = false;
    bool canDelete = false;
    bool selected = false;
    OrderFinancialCheck check;
};

// The figures of one list card.
struct OrderListCardInputs {
    QString title;
    double itemsTotal = 0; // the card's own total from the lines
    QString authorLabel;
    bool createdByServer = false;
    QString elapsedText;
    bool isOpen = false;
    bool isSettled = false; // paid: settled with something to settle
    bool canDelete = false;
    bool hasUpdateBadge = false;
    std::optional<QString> supportingText;
    bool hasProgress = false;
    OrderFinancialCheck check;
};

// The orders board's model: which orders of the state the board lists and counts, and the texts, flags and
// groupings of its cards. It reads nothing itself; "now" is handed in.
class OrdersBoardModel {
public:
    static constexpr int kSyncWindowUs = 400000;

    // Builds the inputs. The orders of the open session are remembered while the state's order list stays
    // the same list, so a change inside one order does not walk every stored order again.
    OrdersBoardInputs build(const OrdersBoardSource& source, OrdersStatusFilter filter, const LocalDateTime& now);

    // The orders of the open session, closed ones only with operational content.
    QList<GenericOrderPtr> sessionOrders(const OrdersBoardSource& source);

    static bool hasOperationalContent(const GenericOrder& order, const QList<GenericOrderItem>& items);
    // closedAt, or createdAt without one.
    static LocalDateTime endTime(const GenericOrder& order);
    static bool passesFilter(OrdersStatusFilter filter, const GenericOrder& order, const LocalDateTime& now,
                             int retentionHours);
    static bool isOnlineOrder(const GenericOrder& order);
    // The label of an online order's status ("Em preparo"); a status without one reads as itself.
    static QString onlineStatusLabel(const QString& status);
    // The progress line of an imported online order: "Online · " and its status label; without a
    // receiver's record the status is the one the order stored.
    static QString onlineProgressText(const std::optional<QString>& status);

    static QString display(const AppLocalizations& l10n, const GenericOrder& order);
    // "1d 2h", "1h 5min", "59min" (a negative duration reads 0min).
    static QString formatDesktopDuration(std::chrono::microseconds elapsed);
    // "59:59", "01:00:05".
    static QString formatListDuration(std::chrono::microseconds elapsed);

    static bool canDeleteOrder(const GenericOrder& order, bool allowDeleteOpen, bool allowDeleteClosed);
    // True when a reopen must be refused: the order is not open and its cash session is found closed.
    static bool reopenRefused(const GenericOrder& order, const QList<CashSessionPtr>& sessions);

    static DesktopOrderCardInputs desktopCard(const AppLocalizations& l10n, const GenericOrder& order,
                                              const QList<GenericOrderItem>& items, const LocalDateTime& now,
                                              bool canDelete, bool selected);
    static OrderListCardInputs listCard(const AppLocalizations& l10n, const GenericOrder& order,
                                        const QList<GenericOrderItem>& items, const LocalDateTime& now,
                                        bool canDelete, bool hasUpdateBadge);
    // The desktop card's menu: details, close or reopen, history, type, table (table orders), print, delete.
    static QList<OrderMenuEntry> desktopCardMenu(const AppLocalizations& l10n, GenericOrderType type, bool isOpen,
                                                 bool canDelete);
    // The list card's menu: the same without close or reopen (its own button).
    static QList<OrderMenuEntry> listCardMenu(const AppLocalizations& l10n, GenericOrderType type, bool canDelete);

    // Table, counter, delivery; each column oldest first, with its total.
    static QList<KanbanColumnInputs> kanban(const QList<GenericOrderPtr>& orders,
                                            const std::function<double(const GenericOrder&)>& orderTotal);
    // Closed list: newest end first. List view: oldest creation first.
    static QList<GenericOrderPtr> closedListOrder(QList<GenericOrderPtr> orders);
    static QList<GenericOrderPtr> creationOrder(QList<GenericOrderPtr> orders);

private:
    // A copy of the list last walked: while the state's list still shares its data, nothing was added,
    // removed or moved (the state detaches on every change of the list).
    QList<GenericOrderPtr> m_cachedList;
    bool m_hasCache = false;
    std::optional<QString> m_cachedSession;
    QList<GenericOrderPtr> m_candidates; // orders of the session, any status
};

} // namespace mesavo
