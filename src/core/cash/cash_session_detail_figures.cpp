/*
 * Works out the figures shown and printed for one cash session. There are two routes to the same
 * CashSessionDetail: one walks decoded orders and their items, the other adds up index rows that
 * already carry per-order sums. The overload taking the history tries the rows first and falls
 * back to decoded orders when it gets none, so a rule changed in one route has to change in the
 * other. Product and method totals are gathered in first-met order through a hash of positions,
 * and quantities are added as whole millionths. The duration, share and report functions at the
 * end take finished figures and look up no orders.
 */
#include "cash/cash_session_detail_figures.h"

#include "cash/cash_session_summaries.h"
#include "cash/close_cash_figures.h"
#include "models/clock.h"
#include "models/currency_format.h"
#include "models/money.h"
#include "state/orders/order_history.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <vector>

namespace mesavo {

// Takes the money figures ready-made from the session's summary, then walks the orders that
// summary picked, counting them by type and grouping their items by product id. It does not choose
// orders itself, so counts, products and totals all cover the same set.
CashSessionDetail computeCashSessionDetail(const OrderItemsById& items, const QList<GenericOrderPtr>& orders,
                                           const QList<Product>& products, const CashSession& session)
{
    // The summaries come back one per session passed, so this list of one gives first() its entry.
    const auto summaries = evaluateCashSessionSummaries(items, orders, QList<const CashSession*>{&session});
    const CashSessionFinancialSummary& summary = summaries.first();

    CashSessionDetail detail;
    detail.openedAt = session.openedAt;
    detail.closedAt = session.closedAt;
    detail.initialAmount = session.initialAmount;
    detail.closingAmount = session.closingAmount;
    detail.ordersCount = int(summary.orders.size());
    detail.salesTotal = summary.salesTotal;
    detail.receivedTotal = summary.receivedTotal;
    detail.receivableTotal = summary.receivableTotal;
    detail.cashReceivedTotal = summary.cashReceivedTotal;
    detail.unsettledOrdersCount = summary.unsettledOrdersCount;
    detail.averageTicket = summary.averageTicket();
    detail.totalsByMethod = summary.totalsByMethod;

    // With a duplicate id the first product wins. The hash holds pointers into products, which
    // must stay unchanged while they are used.
    QHash<QString, const Product*> byId;
    for (const auto& product : products)
        if (!byId.contains(product.id))
            byId.insert(product.id, &product);
    // sold and soldMicros run in step: position n in both is the same product, and index maps its
    // id to n. Anything appended to one must be appended to the other.
    QList<SoldProductSummary> sold;
    QList<qint64> soldMicros; // quantities in millionths: exact sums, as the stored product rows give them
    QHash<QString, qsizetype> index;
    for (const auto& order : summary.orders) {
        switch (order->type) {
        case GenericOrderType::mesa:
            ++detail.tableOrdersCount;
            break;
        case GenericOrderType::balcao:
            ++detail.counterOrdersCount;
            break;
        case GenericOrderType::delivery:
            ++detail.deliveryOrdersCount;
            break;
        }
        // An order without an entry in items has already been counted by type above; it only adds
        // no products.
        const auto found = items.constFind(order->id);
        if (found == items.cend())
            continue;
        for (const auto& item : *found) {
            const qint64 quantity = StoredOrderDetails::quantityMicrosOf(item);
            const double value = item.total().toReal();
            const auto at = index.constFind(item.productId);
            // A product met before only grows in quantity and total; its name and sale mode stay
            // as its first line set them. Lines of 0.5 and 0.25 make 500000 + 250000 = 750000
            // millionths, read back as 0.75.
            if (at != index.cend()) {
                soldMicros[*at] += quantity;
                addMoney(sold[*at].total, value);
                continue;
            }
            const Product* product = byId.value(item.productId);
            index.insert(item.productId, sold.size());
            // The 0 is a placeholder for the quantity, filled in from soldMicros once every line
            // has been added.
            sold.append({product ? product->name : QStringLiteral("Produto"), 0, value, item.saleMode});
            soldMicros.append(quantity);
        }
    }
    // Has to run before the sort, which moves the entries of sold but not those of soldMicros.
    for (qsizetype i = 0; i < sold.size(); ++i)
        sold[i].quantity = double(soldMicros[i]) / 1e6;
    // Being stable, the sort leaves products with equal totals in the order they were first sold,
    // so the cut at ten gives the same list each time.
    std::stable_sort(sold.begin(), sold.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
    if (sold.size() > 10)
        sold.resize(10);
    detail.topProducts = sold;

    // The printed report lists what the close sheet lists, every product and the fees and discounts, so its
    // rows meet the sales total; the ten above are only the screen's list.
    const CloseCashFigures figures = computeCloseCashFigures({summary.orders, items}, products);
    detail.soldItems = figures.soldItems;
    detail.deliveryFeesTotal = figures.deliveryFeesTotal;
    detail.serviceFeesTotal = figures.serviceFeesTotal;
    detail.discountsTotal = figures.discountsTotal;
    return detail;
}

namespace {

// The totals by method in the order a walk over the orders' payments first meets them, as the summary adds
// them: by the order's place, then each method's first payment within it.
OrderedMap<QString, double> rowsMethodTotals(const std::vector<StoredOrderRow>& rows)
{
    // A vector keeps the methods in first-met order, which a hash alone would lose; slot gives
    // each method's position in it. Positions stay right when the vector grows, where pointers
    // would not.
    std::vector<std::pair<QString, Money>> totals;
    QHash<QString, size_t> slot;
    std::vector<const StoredMethodPaid*> methods;
    for (const StoredOrderRow& row : rows) {
        methods.clear();
        for (const StoredMethodPaid& paid : row.paidByMethod)
            methods.push_back(&paid);
        // Sorts pointers, leaving the row as it is. If the first order was paid by card and then
        // cash, and the second by cash alone, the result is card, then cash with both orders'
        // amounts.
        std::sort(methods.begin(), methods.end(),
                  [](const StoredMethodPaid* a, const StoredMethodPaid* b) { return a->firstPlace < b->firstPlace; });
        for (const StoredMethodPaid* paid : methods) {
            auto at = slot.constFind(paid->method);
            if (at == slot.cend()) {
                at = slot.insert(paid->method, totals.size());
                totals.emplace_back(paid->method, Money());
            }
            totals[*at].second += Money::fromCents(paid->cents);
        }
    }
    // Amounts become doubles only here, after each method's sum is complete.
    OrderedMap<QString, double> out;
    for (const auto& [method, total] : totals)
        out.insert(method, total.toReal());
    return out;
}

// The detail from the session's orders' index rows and their product rows. A product's sale mode is its
// first line's as the rows tell it: weighed lines are by weight; counted ones are the catalogue's mode (a
// product's mode is locked once it has lines), by unit for a product no longer in it.
CashSessionDetail detailOfRows(const std::vector<StoredOrderRow>& rows, const QList<Product>& products,
                               const CashSession& session)
{
    CashSessionTotals totals;
    Money deliveryFees, serviceFees, discounts;
    for (const StoredOrderRow& row : rows) {
        totals.add(row);
        // Fees count only when above zero. For the service fee the percentage decides, not the
        // amount, so an amount in a row whose percentage is zero is ignored.
        if (row.deliveryFeeCents > 0)
            deliveryFees += Money::fromCents(row.deliveryFeeCents);
        if (row.serviceFeePercent > 0)
            serviceFees += Money::fromCents(row.serviceFeeCents);
        // What the grand total leaves out (a discount above the rest) counts as discount too.
        discounts += Money::fromCents(row.discountCents + std::max<qint64>(row.totalCents, 0) - row.totalCents);
    }

    CashSessionDetail detail;
    detail.openedAt = session.openedAt;
    detail.closedAt = session.closedAt;
    detail.initialAmount = session.initialAmount;
    detail.closingAmount = session.closingAmount;
    detail.ordersCount = totals.ordersCount;
    detail.tableOrdersCount = totals.tableOrdersCount;
    detail.counterOrdersCount = totals.counterOrdersCount;
    detail.deliveryOrdersCount = totals.deliveryOrdersCount;
    detail.salesTotal = totals.salesTotal;
    detail.receivedTotal = totals.receivedTotal;
    detail.receivableTotal = totals.receivableTotal;
    detail.cashReceivedTotal = totals.cashReceivedTotal;
    detail.unsettledOrdersCount = totals.unsettledOrdersCount;
    detail.averageTicket = totals.averageTicket();
    // Needs the rows again, as the order of the methods depends on the place of each order and
    // each payment.
    detail.totalsByMethod = rowsMethodTotals(rows);
    detail.deliveryFeesTotal = deliveryFees.toReal();
    detail.serviceFeesTotal = serviceFees.toReal();
    detail.discountsTotal = discounts.toReal();

    // Products in the order their first lines are met: by the order's place, then the line's.
    struct Sold {
        QString productId;
        qint64 quantityMicros = 0;
        Money total;
        // Set when the product is first met and not touched by later lines, even if those differ.
        bool weighedFirst = false;
    };
    std::vector<Sold> sold;
    QHash<QString, size_t> index;
    std::vector<const StoredProductDetail*> kinds;
    for (const StoredOrderRow& row : rows) {
        kinds.clear();
        for (const auto& p : row.details.products)
            kinds.push_back(&p);
        // The rows' place gives the order between orders; this sort gives the order within one.
        // The pointers refer to the current row's details, and the buffer is emptied for the next
        // row.
        std::stable_sort(kinds.begin(), kinds.end(), [](const auto* a, const auto* b) { return a->firstLine < b->firstLine; });
        for (const StoredProductDetail* p : kinds) {
            auto at = index.constFind(p->productId);
            if (at == index.cend()) {
                // The size is taken before the push below, so it is the position the new entry is
                // about to get.
                at = index.insert(p->productId, sold.size());
                sold.push_back({p->productId, 0, Money(), p->weighed});
            }
            sold[*at].quantityMicros += p->quantityMicros;
            sold[*at].total += Money::fromCents(p->cents);
        }
    }
    QHash<QString, const Product*> byId;
    for (const auto& product : products)
        if (!byId.contains(product.id))
            byId.insert(product.id, &product);
    QList<SoldProductSummary> top;
    // One pass fills two lists from the same sums: top for the screen and soldItems for the
    // report.
    for (const Sold& s : sold) {
        const Product* product = byId.value(s.productId);
        const ProductSaleMode firstMode =
            s.weighedFirst ? ProductSaleMode::weight : (product ? product->saleMode : ProductSaleMode::unit);
        const double quantity = double(s.quantityMicros) / 1e6;
        top.append({product ? product->name : QStringLiteral("Produto"), quantity, s.total.toReal(), firstMode});
        // Differs from the screen's entry in two ways: a product no longer in the catalogue is
        // listed under its id, and the catalogue's sale mode comes before that of the first line.
        detail.soldItems.append({s.productId, product ? product->name : s.productId, quantity, s.total.toReal(),
                                 product ? product->saleMode : firstMode});
    }
    // Only top is sorted and cut. soldItems keeps every product, in the order first met.
    std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
    if (top.size() > 10)
        top.resize(10);
    detail.topProducts = top;
    return detail;
}

} // namespace

// The rows have three outcomes: filled, empty (nothing filed under the session, so its hours are
// tried) and none at all (decoded orders are used instead).
CashSessionDetail computeCashSessionDetail(const OrderHistory& history, const QList<Product>& products,
                                           const CashSession& session)
{
    // The orders of OrderHistory::ofSession: filed under the session, else created while it was open.
    auto rows = history.rowsWithProducts(OrderSelection::ofCashSession(session.id));
    if (rows && rows->empty()) {
        const LocalDateTime end = session.closedAt ? *session.closedAt : Clock::now();
        // The extra microsecond keeps an order created exactly at the closing time inside the
        // selection.
        rows = history.rowsWithProducts(OrderSelection::createdBetween(session.openedAt, end + std::chrono::microseconds(1)));
    }
    // Tested after the second read, because that one can also come back without rows.
    if (!rows) {
        const OrdersSnapshot selected = history.ofSession(session);
        return computeCashSessionDetail(selected.items, selected.orders, products, session);
    }
    return detailOfRows(*rows, products, session);
}

QString formatCashSessionDuration(const CashSessionDetail& detail)
{
    // Seconds are cut off, not rounded, and hours do not roll over into days: 125 minutes give 125
    // / 60 = 2 and 125 % 60 = 5, while 26 hours read "26h 0m".
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(detail.duration()).count();
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + QStringLiteral("m");
}

QString cashMethodShareText(double amount, double receivedTotal, QChar decimalSeparator)
{
    // The test avoids dividing by zero, and a negative total gives 0 as well. 50 out of 200 gives
    // 25.
    const double share = receivedTotal > 0 ? amount / receivedTotal * 100 : 0;
    return formatPercent(share, 1, decimalSeparator);
}

// The counted amount, note and movements come from the session and the sums from the detail.
// Nothing checks that the two belong together, so the caller must pass a matching pair.
CashReportInput cashSessionDetailReportInput(const CashSessionDetail& detail, const CashSession& session,
                                             const AppLocalizations& l10n)
{
    CashReportInput input;
    input.countedClosingAmount = session.closingAmount;
    input.oldClosing = session.readsAsOldClosing();
    input.closingNote = session.note;
    input.initialAmount = session.initialAmount;
    input.movements = session.movements;
    input.totalsByPaymentMethod = detail.totalsByMethod;
    input.cashReceived = detail.cashReceivedTotal;
    input.totalSold = detail.salesTotal;
    input.pendingAmount = detail.receivableTotal;
    input.totalReceived = detail.receivedTotal;
    input.sessionId = session.id;
    input.soldItems = cashSoldBreakdownPayload(detail.soldItems, detail.deliveryFeesTotal, detail.serviceFeesTotal,
                                               detail.discountsTotal, l10n);
    return input;
}

} // namespace mesavo
