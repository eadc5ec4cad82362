/*
 * Turns the state's orders and the pending online orders into what the orders board shows: a
 * filtered list, its counts, and the texts, menus and columns of its cards. build() gets the open
 * session's orders from sessionOrders(), counts them and keeps those that passesFilter() accepts.
 * sessionOrders() remembers its candidates between calls, which is the model's only state; the
 * card, menu, filter and sorting functions are static and work on what they are given. Totals and
 * paid state come from the order amount and financial check helpers.
 */
#include "orders/board/orders_board_model.h"

#include "models/order_amounts.h"
#include "online/online_orders_service.h"

#include "l10n/app_localizations.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace mesavo {

namespace {

// Returns a reference to avoid copying the list; an id without an entry gets one shared empty
// list. The reference into the map holds only while the map is not changed.
const QList<GenericOrderItem>& boardItemsOf(const OrderItemsById& items, const QString& id)
{
    static const QList<GenericOrderItem> none;
    const auto it = items.constFind(id);
    return it == items.constEnd() ? none : *it;
}

// Pads but does not cut: 5 gives "05" and 120 stays "120".
QString boardTwoDigits(qint64 value) { return QString::number(value).rightJustified(2, u'0'); }

} // namespace

bool OrdersBoardModel::isOnlineOrder(const GenericOrder& order)
{
    return order.sourceReference && order.sourceReference->startsWith(QLatin1String("online:"));
}

QString OrdersBoardModel::onlineStatusLabel(const QString& status)
{
    return online::OnlineOrdersService::statusLabel(status).value_or(status);
}

QString OrdersBoardModel::onlineProgressText(const std::optional<QString>& status)
{
    const QString prefix = QStringLiteral("Online · ");
    // No status, or an empty one, leaves the bare prefix with its separator.
    if (!status || status->isEmpty())
        return prefix;
    return prefix + onlineStatusLabel(*status);
}

// Any item line is enough, so the totals are worked out only for an order without items. Amounts
// must be above 0.01 to count, which keeps rounding remainders from passing as content.
bool OrdersBoardModel::hasOperationalContent(const GenericOrder& order, const QList<GenericOrderItem>& items)
{
    if (!items.isEmpty())
        return true;
    if (OrderFinancialCheck::evaluate(items, order).grandTotal > 0.01)
        return true;
    return std::any_of(order.payments.cbegin(), order.payments.cend(),
                       [](const OrderPayment& p) { return p.amount > 0.01; });
}

LocalDateTime OrdersBoardModel::endTime(const GenericOrder& order) { return order.closedAt.value_or(order.createdAt); }

bool OrdersBoardModel::passesFilter(OrdersStatusFilter filter, const GenericOrder& order, const LocalDateTime& now,
                                    int retentionHours)
{
    switch (filter) {
    case OrdersStatusFilter::open:
        return order.status != GenericOrderStatus::closed;
    case OrdersStatusFilter::online:
        // Closed online orders are left out here; they appear under the closed filter.
        return order.status != GenericOrderStatus::closed && isOnlineOrder(order);
    case OrdersStatusFilter::closed:
        // The limit is strict: with 3 hours of retention at 15:00, an order that ended at 12:00 is
        // out and one that ended at 12:01 is in.
        return order.status == GenericOrderStatus::closed && endTime(order) > now - std::chrono::hours(retentionHours);
    }
    return false;
}

QList<GenericOrderPtr> OrdersBoardModel::sessionOrders(const OrdersBoardSource& source)
{
    if (!source.cashSessionId)
        return {};
    // Comparing the data pointers is enough because m_cachedList holds a share of the buffer: the
    // buffer stays alive, so its address cannot be reused, and a change to the state's list has to
    // detach to a new one. Changes inside an order do not show here, so whatever depends on them
    // is checked again below on each call.
    const bool same = m_hasCache && m_cachedSession == source.cashSessionId
        && m_cachedList.size() == source.orders.size() && m_cachedList.constData() == source.orders.constData();
    if (!same) {
        m_candidates.clear();
        for (const auto& order : source.orders) {
            if (order && order->cashSessionId == source.cashSessionId)
                m_candidates.append(order);
        }
        // Taking this share is what makes the pointer comparison valid on the next call. It must
        // be set together with the candidates and the session.
        m_cachedList = source.orders;
        m_cachedSession = source.cashSessionId;
        m_hasCache = true;
    }
    QList<GenericOrderPtr> result;
    result.reserve(m_candidates.size());
    for (const auto& order : m_candidates) {
        // A silent change of the session is not possible for a stored order, but a copied record may differ.
        if (order->cashSessionId != source.cashSessionId)
            continue;
        // Tested on each call and not when the candidates are gathered, since an order can close
        // or lose its items while the list itself stays the same.
        if (order->status == GenericOrderStatus::closed
            && !hasOperationalContent(*order, boardItemsOf(source.items, order->id)))
            continue;
        result.append(order);
    }
    return result;
}

// The counts cover the whole session whatever the filter is; only orders, shownCount and
// hasVisibleOrders follow the filter.
OrdersBoardInputs OrdersBoardModel::build(const OrdersBoardSource& source, OrdersStatusFilter filter,
                                          const LocalDateTime& now)
{
    OrdersBoardInputs in;
    in.retentionHours = source.retentionHours;
    const auto session = sessionOrders(source);
    // Pending orders come before the session's own and count as open, so the closed filter leaves
    // them out.
    if (filter != OrdersStatusFilter::closed) {
        for (const auto& p : source.pending)
            in.orders.append(p.presentation);
    }
    // Filled under every filter, unlike the shown list.
    for (const auto& p : source.pending)
        in.pendingIds.insert(p.presentation->id);
    const auto cutoff = now - std::chrono::hours(source.retentionHours);
    int openLocal = 0;
    int onlineLocal = 0;
    for (const auto& order : session) {
        if (passesFilter(filter, *order, now, source.retentionHours))
            in.orders.append(order);
        if (order->status == GenericOrderStatus::closed) {
            ++in.closedCount;
            // The notice appears only in the closed view, once at least one order has ended before
            // the cutoff and is therefore hidden by the filter.
            if (filter == OrdersStatusFilter::closed && endTime(*order) < cutoff)
                in.showRetentionNotice = true;
        } else {
            ++openLocal;
            if (isOnlineOrder(*order))
                ++onlineLocal;
        }
    }
    const int pending = int(source.pending.size());
    // Pending orders count as both open and online. With 2 pending and 3 open session orders, 1 of
    // them online, openCount is 5 and onlineCount is 3.
    in.openCount = pending + openLocal;
    in.onlineCount = onlineLocal + pending;
    in.shownCount = int(in.orders.size());
    in.hasAnyOrders = !session.isEmpty() || pending > 0;
    in.hasVisibleOrders = !in.orders.isEmpty();
    if (!source.cashSessionId && source.lastClosedSessionId) {
        // Closing the register ends the board's session: its closed orders are counted where they now are,
        // so an empty board does not read as a day without orders.
        for (const auto& order : source.orders) {
            if (order && order->cashSessionId == source.lastClosedSessionId && order->status == GenericOrderStatus::closed
                && hasOperationalContent(*order, boardItemsOf(source.items, order->id)))
                ++in.closedInLastSession;
        }
        // The session id is handed on only when there is something to point to, so a set id means
        // a count above zero.
        if (in.closedInLastSession > 0)
            in.lastClosedSessionId = source.lastClosedSessionId;
    }
    return in;
}

QString OrdersBoardModel::display(const AppLocalizations& l10n, const GenericOrder& order)
{
    const QString label = order.label.trimmed();
    // The prefix must be followed by whitespace and more text: "Mesa 12" gives "12" and "TABLE
    // garden" gives "garden", while "Mesa12" stays whole. The word is then put back in the app's
    // language according to the order's type.
    static const QRegularExpression prefix(QStringLiteral("^(?:mesa|table)\\s+(.+)$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    QString rest = label;
    const auto match = prefix.match(label);
    if (match.hasMatch())
        rest = match.captured(1).trimmed();
    switch (order.type) {
    case GenericOrderType::delivery:
        return rest.isEmpty() ? l10n.delivery() : QString(l10n.delivery() + u' ' + rest);
    case GenericOrderType::balcao:
        return rest.isEmpty() ? l10n.counter() : QString(l10n.counter() + u' ' + rest);
    case GenericOrderType::mesa: {
        bool whole = false;
        const qint64 number = rest.toLongLong(&whole);
        // toLongLong accepts a sign, so "+5" and "-5" are turned away here and shown as text after
        // the table word. A plain "12" takes the numbered form.
        if (whole && !rest.startsWith(u'+') && !rest.startsWith(u'-'))
            return l10n.tableNumber(number);
        return rest.isEmpty() ? l10n.table() : QString(l10n.table() + u' ' + rest);
    }
    }
    return rest;
}

QString OrdersBoardModel::formatDesktopDuration(std::chrono::microseconds elapsed)
{
    using namespace std::chrono;
    // Whole minutes, cut and not rounded. 1565 minutes is 1 day and 26 hours in total, so the text
    // is "1d 2h" and the 5 minutes are dropped.
    const qint64 totalMinutes = duration_cast<minutes>(elapsed).count();
    const qint64 days = totalMinutes / (24 * 60);
    const qint64 hours = totalMinutes / 60;
    if (days >= 1)
        return QStringLiteral("%1d %2h").arg(days).arg(hours - days * 24);
    if (hours >= 1)
        return QStringLiteral("%1h %2min").arg(hours).arg(totalMinutes - hours * 60);
    // A negative duration fails both tests above and ends here, where the clamp turns it into 0.
    return QStringLiteral("%1min").arg(std::clamp<qint64>(totalMinutes, 0, 59));
}

QString OrdersBoardModel::formatListDuration(std::chrono::microseconds elapsed)
{
    using namespace std::chrono;
    // A creation time later than now reads as "00:00".
    const qint64 totalSeconds = std::max<qint64>(0, duration_cast<seconds>(elapsed).count());
    // Hours are not split into days: 90000 seconds reads "25:00:00".
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    if (hours < 1)
        return QString(boardTwoDigits(minutes) + u':' + boardTwoDigits(seconds));
    return QString(boardTwoDigits(hours) + u':' + boardTwoDigits(minutes) + u':' + boardTwoDigits(seconds));
}

// Any status other than open falls under the permission for closed orders.
bool OrdersBoardModel::canDeleteOrder(const GenericOrder& order, bool allowDeleteOpen, bool allowDeleteClosed)
{
    return order.status == GenericOrderStatus::open ? allowDeleteOpen : allowDeleteClosed;
}

bool OrdersBoardModel::reopenRefused(const GenericOrder& order, const QList<CashSessionPtr>& sessions)
{
    if (order.status == GenericOrderStatus::open || !order.cashSessionId)
        return false;
    for (const auto& session : sessions) {
        if (session && session->id == *order.cashSessionId)
            return session->closedAt.has_value();
    }
    // A session that is not in the list does not block the reopening.
    return false;
}

DesktopOrderCardInputs OrdersBoardModel::desktopCard(const AppLocalizations& l10n, const GenericOrder& order,
                                                     const QList<GenericOrderItem>& items, const LocalDateTime& now,
                                                     bool canDelete, bool selected)
{
    DesktopOrderCardInputs card;
    card.title = display(l10n, order);
    card.isOpen = order.status == GenericOrderStatus::open;
    card.elapsedText = card.isOpen ? formatDesktopDuration(now - order.createdAt) : l10n.uiFechado();
    // Counts the item lines, not their quantities.
    card.itemCount = int(items.size());
    card.canDelete = canDelete;
    card.selected = selected;
    card.check = OrderFinancialCheck::evaluate(items, order);
    return card;
}

OrderListCardInputs OrdersBoardModel::listCard(const AppLocalizations& l10n, const GenericOrder& order,
                                               const QList<GenericOrderItem>& items, const LocalDateTime& now,
                                               bool canDelete, bool hasUpdateBadge)
{
    OrderListCardInputs card;
    card.title = display(l10n, order);
    // A grand total below zero is shown as zero.
    card.itemsTotal = OrderAmounts::of(order, items).grand.atLeastZero().toReal();
    // "Servidor" is the stored author value, compared exactly; only the label shown for it is
    // translated.
    card.createdByServer = order.createdBy == QLatin1String("Servidor");
    card.authorLabel = card.createdByServer ? l10n.server() : order.createdBy;
    card.isOpen = order.status == GenericOrderStatus::open;
    card.elapsedText = card.isOpen ? formatListDuration(now - order.createdAt) : l10n.uiFechado();
    card.check = OrderFinancialCheck::evaluate(items, order);
    card.isSettled = card.check.isPaid();
    card.canDelete = canDelete;
    card.hasUpdateBadge = hasUpdateBadge;
    if (order.type == GenericOrderType::delivery) {
        // A snapshot that is set wins over courierName even when it is blank, and a blank name
        // then leaves the supporting text unset.
        const QString courier = order.courierNameSnapshot ? *order.courierNameSnapshot : order.courierName.value_or(QString());
        if (!courier.trimmed().isEmpty())
            card.supportingText = QString(l10n.deliveryCourierName() + QStringLiteral(": ") + courier);
    }
    card.hasProgress = isOnlineOrder(order);
    return card;
}

QList<OrderMenuEntry> OrdersBoardModel::desktopCardMenu(const AppLocalizations& l10n, GenericOrderType type,
                                                        bool isOpen, bool canDelete)
{
    using K = OrderMenuEntry::Kind;
    using A = OrderListItemMenuAction;
    // The toggle and remove entries carry details only as a filler, so a handler must look at kind
    // before action. listCardMenu() relies on the toggle being at index 1.
    QList<OrderMenuEntry> entries{
        {K::action, A::details, l10n.orderMenuViewDetails()},
        {K::toggleOpen, A::details, isOpen ? l10n.uiFecharPedido2() : l10n.uiReabrirPedido()},
        {K::action, A::history, l10n.historyTitle()},
        {K::action, A::changeType, l10n.orderMenuChangeType()},
    };
    if (type == GenericOrderType::mesa)
        entries.append({K::action, A::changeTable, l10n.orderMenuChangeTable()});
    entries.append({K::action, A::print, l10n.print()});
    if (canDelete)
        entries.append({K::remove, A::details, l10n.uiExcluirPedido()});
    return entries;
}

QList<OrderMenuEntry> OrdersBoardModel::listCardMenu(const AppLocalizations& l10n, GenericOrderType type, bool canDelete)
{
    // The open flag affects only the toggle's label, and that entry is removed next, so its value
    // does not matter.
    auto entries = desktopCardMenu(l10n, type, true, canDelete);
    entries.removeAt(1);
    return entries;
}

// Expects no null orders. Without an orderTotal function the columns are still filled and their
// totals stay 0.
QList<KanbanColumnInputs> OrdersBoardModel::kanban(const QList<GenericOrderPtr>& orders,
                                                   const std::function<double(const GenericOrder&)>& orderTotal)
{
    // The order of the columns must match the numeric values of GenericOrderType, because the type
    // is used as the index below. A new type needs its own column here.
    QList<KanbanColumnInputs> columns{{GenericOrderType::mesa, {}, 0}, {GenericOrderType::balcao, {}, 0},
                                      {GenericOrderType::delivery, {}, 0}};
    for (const auto& order : orders)
        columns[int(order->type)].orders.append(order);
    for (auto& column : columns) {
        column.orders = creationOrder(std::move(column.orders));
        for (const auto& order : column.orders)
            addMoney(column.total, orderTotal ? orderTotal(*order) : 0.0);
    }
    return columns;
}

QList<GenericOrderPtr> OrdersBoardModel::closedListOrder(QList<GenericOrderPtr> orders)
{
    // Orders with the same end time keep the order they came in. The list is taken by value, so
    // the caller's own list is not rearranged.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const GenericOrderPtr& a, const GenericOrderPtr& b) { return endTime(*a) > endTime(*b); });
    return orders;
}

QList<GenericOrderPtr> OrdersBoardModel::creationOrder(QList<GenericOrderPtr> orders)
{
    std::stable_sort(orders.begin(), orders.end(),
                     [](const GenericOrderPtr& a, const GenericOrderPtr& b) { return a->createdAt < b->createdAt; });
    return orders;
}

} // namespace mesavo
