#include "cash/cash_session_detail_figures.h"

#include "cash/cash_session_summaries.h"
#include "cash/close_cash_figures.h"
#include "models/currency_format.h"
#include "models/money.h"
#include "state/orders/order_history.h"

#include <QHash>
#include <algorithm>

namespace mesavo {

CashSessionDetail computeCashSessionDetail(const OrderItemsById& items, const QList<GenericOrderPtr>& orders,
                                           const QList<Product>& products, const CashSession& session)
{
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

    QHash<QString, const Product*> byId;
    for (const auto& product : products)
        if (!byId.contains(product.id))
            byId.insert(product.id, &product);
    QList<SoldProductSummary> sold;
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
        const auto found = items.constFind(order->id);
        if (found == items.cend())
            continue;
        for (const auto& item : *found) {
            const double quantity =
                item.saleMode == ProductSaleMode::weight && item.weightKg ? *item.weightKg : double(item.quantity);
            const double value = item.total().toReal();
            const auto at = index.constFind(item.productId);
            if (at != index.cend()) {
                sold[*at].quantity += quantity;
                addMoney(sold[*at].total, value);
                continue;
            }
            const Product* product = byId.value(item.productId);
            index.insert(item.productId, sold.size());
            sold.append({product ? product->name : QStringLiteral("Produto"), quantity, value, item.saleMode});
        }
    }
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

CashSessionDetail computeCashSessionDetail(const OrderHistory& history, const QList<Product>& products,
                                           const CashSession& session)
{
    const OrdersSnapshot selected = history.ofSession(session);
    return computeCashSessionDetail(selected.items, selected.orders, products, session);
}

QString formatCashSessionDuration(const CashSessionDetail& detail)
{
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(detail.duration()).count();
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + QStringLiteral("m");
}

QString cashMethodShareText(double amount, double receivedTotal, QChar decimalSeparator)
{
    const double share = receivedTotal > 0 ? amount / receivedTotal * 100 : 0;
    return formatPercent(share, 1, decimalSeparator);
}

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
