/*
 * Lays out the sales, payment method, product, courier, cash session and daily summary reports as
 * trees of blocks. Each builder takes figures that are mostly worked out already, turns them into
 * display text and appends blocks in reading order, using the small helpers for text, metric boxes
 * and label rows. The cash session report takes two steps: cashSessionsModel first copies what is
 * needed out of the live state, then cashSessionsDocument works from that copy alone. Optional
 * sections are usually left out with their headings when they have no rows.
 */
#include "reports/export/export_documents.h"

#include "cash/cash_session_summaries.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/kilogram_label.h"
#include "models/money.h"
#include "reports/export/export_formats.h"
#include "reports/fixed_decimals.h"

#include <chrono>
#include <cmath>

namespace mesavo::reports::exports {

using namespace pdf;

namespace {

// Grey marks labels and secondary lines; the warning colour is kept for the two notices that
// qualify the figures, the partial day and the adjusted old closing.
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kLightBorder(0xDD, 0xDD, 0xDD);
const QColor kWarning(0xE6, 0x7E, 0x00);

BlockPtr bold(const QString& t, double size, QColor color = Qt::black)
{
    return text(t, TextStyle{size, true, color});
}
BlockPtr plain(const QString& t, double size, QColor color = Qt::black, Qt::Alignment align = Qt::AlignLeft)
{
    return text(t, TextStyle{size, false, color, align});
}

// Label in 12-point grey above the value in 18-point bold, in a light bordered box.
BlockPtr metricBox(const QString& label, const QString& value)
{
    BoxStyle style;
    style.padding = Insets::all(12);
    style.border = kLightBorder;
    style.borderWidth = 1;
    style.radius = 4;
    return box(column({plain(label, 12, kGrey), bold(value, 18)}, 4, CrossAlign::start), style);
}

// One line of a two-column table: grey label left, bold value right, 6 points below.
BlockPtr infoRow(const QString& label, const QString& value, double labelWeight = 1, double valueWeight = 1)
{
    // The value calls text directly because bold takes no alignment. The gap is part of the
    // returned block, so rows appended one after another stay apart without a spacer from the
    // caller.
    return column({row({RowItem::flex(plain(label, 10, kGrey), labelWeight),
                        RowItem::flex(text(value, TextStyle{10, true, Qt::black, Qt::AlignRight}), valueWeight)}),
                   spacer(6)});
}

BlockPtr generated(const AppLocalizations& l10n, const LocalDateTime& now)
{
    return plain(generatedLine(l10n, now), 10, kGrey);
}

// Shared head of the sales, payment method and product documents. The other builders here write
// their own, with other lines under the title.
QList<BlockPtr> titleBlock(const QString& title, const QString& period)
{
    return {bold(title, 24), spacer(8), plain(period, 14, kGrey), divider(), spacer(16)};
}

// Length of a session in whole minutes, and 0 while it is still open. The cast drops the seconds,
// so 90 seconds count as 1 minute and 59 seconds as 0.
double durationMinutes(const CashSession& s)
{
    if (!s.closedAt)
        return 0;
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(*s.closedAt - s.openedAt).count();
    // A clock set back while the session ran: no negative length.
    return minutes > 0 ? static_cast<double>(minutes) : 0;
}

} // namespace

QString productQuantityText(const ProductPerformance& row, const AppLocalizations& l10n)
{
    if (row.saleMode == ProductSaleMode::weight)
        return l10n.uiPesoKgValue(fixedDecimals(row.quantity, 3));
    return l10n.soldUnitSuffix(static_cast<qint64>(std::trunc(row.quantity)));
}

// Prints the totals as the report holds them; the one figure derived here is each payment method's
// share.
Document salesDocument(const DailySalesReport& r, const QString& periodText, const AppLocalizations& l10n,
                       const LocalDateTime& now)
{
    Document d;
    d.title = l10n.uiRelatorioVendas();
    d.blocks = titleBlock(l10n.uiRelatorioVendas(), periodText);
    // The gap is 0 because spaceBetween sets the distance between the three boxes. The second row
    // is built the same way.
    d.blocks.append(row({RowItem::natural(metricBox(l10n.uiVendas(), money(r.totalSold))),
                         RowItem::natural(metricBox(l10n.uiPedidos(), QString::number(r.orders))),
                         RowItem::natural(metricBox(l10n.uiRecebido(), money(r.totalReceived)))},
                        0, CrossAlign::start, RowSpread::spaceBetween));
    d.blocks.append(spacer(24));
    d.blocks.append(row({RowItem::natural(metricBox(l10n.uiPendencias(), money(r.totalPending))),
                         RowItem::natural(metricBox(l10n.uiPedidosPendentes(), QString::number(r.pendingOrders))),
                         RowItem::natural(metricBox(l10n.uiTicketMedio(), money(r.averageTicket)))},
                        0, CrossAlign::start, RowSpread::spaceBetween));
    d.blocks.append(spacer(24));
    // A period without payments gets no heading and no empty table. Otherwise each share is the
    // amount over the total received: 30 out of 120 gives 25. With a total of zero or less the
    // share is 0, which avoids a division by zero.
    if (!r.receivedByMethod.isEmpty()) {
        d.blocks.append(bold(l10n.uiMetodosPagamento(), 16));
        d.blocks.append(spacer(12));
        TableSpec t;
        t.headers = {l10n.uiMethod(), l10n.uiValue(), QStringLiteral("%")};
        for (const auto& [method, amount] : r.receivedByMethod)
            t.rows.append({method, money(amount), percent(r.totalReceived > 0 ? amount / r.totalReceived * 100 : 0)});
        d.blocks.append(table(t));
    }
    // fillToFoot comes before the divider, so the generated line goes to the foot and not right
    // under the last block; productsDocument puts a fixed spacer there.
    d.blocks += {fillToFoot(), divider(), spacer(8), generated(l10n, now)};
    return d;
}

// Takes the percentages from the summary, unlike salesDocument, which works them out itself. The
// table is added even with no methods, and then shows its headers alone.
Document paymentMethodsDocument(const PaymentMethodsSummary& s, const QString& periodText, const AppLocalizations& l10n,
                                const LocalDateTime& now)
{
    Document d;
    d.title = l10n.uiMetodosPagamento();
    d.blocks = titleBlock(l10n.uiMetodosPagamento(), periodText);
    d.blocks.append(row({RowItem::natural(metricBox(l10n.uiTotalOverall(), money(s.total)))}));
    d.blocks.append(spacer(24));
    TableSpec t;
    t.headers = {l10n.uiMethod(), l10n.uiValue(), l10n.uiTransactions(), l10n.uiPercentage()};
    // amountsByMethod decides which rows appear and in what order. Counts and percentages are
    // looked up by method, so one missing from either map still prints, with 0 in that column.
    for (const auto& [method, amount] : s.amountsByMethod)
        t.rows.append({method, money(amount), QString::number(s.countsByMethod.value(method, 0)),
                       percent(s.percentagesByMethod.value(method, 0.0))});
    d.blocks.append(table(t));
    d.blocks += {fillToFoot(), divider(), spacer(8), generated(l10n, now)};
    return d;
}

// Nothing is sorted here: the position column is the list index plus one, so the caller must pass
// the rows already ranked.
Document productsDocument(const QList<ProductPerformance>& rows, const QString& periodText,
                          const AppLocalizations& l10n, const LocalDateTime& now)
{
    Document d;
    d.title = l10n.productPerformance();
    d.blocks = titleBlock(l10n.productPerformance(), periodText);
    TableSpec t;
    t.headers = {l10n.uiPosition(), l10n.product(), l10n.supportCategoryLabel(), l10n.quantity(), l10n.billing(),
                 l10n.uiPercentage()};
    // One weight for each of the six headers, in the same order; a column added to the headers and
    // rows needs its weight here too. The product name has the largest, 2.2 of a total of 8.3.
    t.weights = {0.9, 2.2, 1.6, 1.2, 1.3, 1.1};
    t.minRowHeight = 30;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto& p = rows[i];
        // Weight rows use kilogramLabel here, so productQuantityText is reached only for rows sold
        // by unit.
        const QString quantity =
            p.saleMode == ProductSaleMode::weight ? kilogramLabel(p.quantity, l10n) : productQuantityText(p, l10n);
        t.rows.append({QString::number(i + 1), p.productName, p.categoryName, quantity,
                       money(p.revenue), percent(p.revenueShare)});
    }
    d.blocks.append(table(t));
    d.blocks += {spacer(24), divider(), spacer(8), generated(l10n, now)};
    return d;
}

// Uses two lists of the report: the boxes and the delivery list come from the entries, the ranking
// from the summaries. With both lists empty the document still has its title, period and boxes.
Document courierDocument(const DeliveryCourierReport& r, const AppLocalizations& l10n)
{
    Document d;
    d.title = l10n.deliveryCourierReportTitle();
    d.blocks = {bold(l10n.deliveryCourierReportTitle(), 22),
                plain(formatDate(r.range.start) + QStringLiteral(" - ") + formatDate(r.range.end), 10), spacer(12)};
    double total = 0, fees = 0, costs = 0;
    int without = 0;
    // Entries without a courier are counted apart but still add to the order total, fees and
    // costs.
    for (const auto& e : r.entries) {
        addMoney(total, e.orderTotal);
        fees += e.deliveryFee;
        costs += e.courierCost;
        if (!e.hasCourier())
            ++without;
    }
    // The net result is the fees less the courier costs, and the order total plays no part in it:
    // fees of 50 and costs of 30 give 20, and costs above the fees give a negative amount.
    d.blocks.append(flow({metricBox(l10n.deliveryCourierDeliveries(), QString::number(r.entries.size())),
                          metricBox(l10n.deliveryCourierWithoutCourier(), QString::number(without)),
                          metricBox(l10n.deliveryCourierOrderTotal(), money(total)),
                          metricBox(l10n.deliveryCourierFees(), money(fees)),
                          metricBox(l10n.deliveryCourierCosts(), money(costs)),
                          metricBox(l10n.deliveryCourierNetResult(), money(fees - costs))},
                         8, 8));
    if (!r.summaries.isEmpty()) {
        d.blocks += {spacer(18), bold(l10n.deliveryCourierRanking(), 14), spacer(6)};
        TableSpec t;
        t.headers = {l10n.deliveryCourierName(), l10n.deliveryCourierDeliveries(), l10n.deliveryCourierCosts(),
                     l10n.deliveryCourierNetResult()};
        // Applies the same net rule to each courier's own sums. The rows keep the order of the
        // summaries, so the ranking is decided before this call.
        for (const auto& s : r.summaries)
            t.rows.append({s.courierName, QString::number(s.deliveries), money(s.courierCosts),
                           money(s.deliveryFees - s.courierCosts)});
        d.blocks.append(table(t));
    }
    if (!r.entries.isEmpty()) {
        d.blocks += {spacer(18), bold(l10n.deliveryCourierDeliveryList(), 14), spacer(6)};
        TableSpec t;
        t.headers = {l10n.uiPedidos(), l10n.deliveryCourierName(), l10n.deliveryCourierFees(), l10n.deliveryCourierCosts()};
        // A missing courier name prints the same "without courier" text as the metric box. This
        // column looks at courierName, while the count above asks hasCourier.
        for (const auto& e : r.entries)
            t.rows.append({e.label, e.courierName.value_or(l10n.deliveryCourierWithoutCourier()), money(e.deliveryFee),
                           money(e.courierCost)});
        d.blocks.append(table(t));
    }
    return d;
}

// Must run where the state may be read, as it goes through the shared sessions and orders. The
// result holds copies and counts, which cashSessionsDocument can then use without touching the
// state again.
CashSessionsModel cashSessionsModel(const QList<std::shared_ptr<CashSession>>& sessions,
                                    const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
{
    CashSessionsModel model;
    // Read once and kept, so the time under the title and the one at the foot agree however long
    // the layout takes.
    model.now = Clock::now();
    // The whole list goes in, null entries included, because summaries[i] is matched to
    // sessions[i] by position. Dropping nulls from only one of the lists would pair sessions with
    // the wrong figures; they are skipped in the loop instead.
    const QList<CashSessionFinancialSummary> summaries = evaluateCashSessionSummaries(items, orders, sessions);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (!sessions[i])
            continue;
        CashSessionsModel::Session s;
        s.session = *sessions[i];
        s.summary = summaries[i];
        // Taken before the orders are cleared below, along with the counts by type. After that the
        // model has no other source for these numbers.
        s.ordersCount = static_cast<int>(s.summary.orders.size());
        // as_const keeps the loop from detaching the list, which would copy it if it is shared.
        for (const GenericOrderPtr& o : std::as_const(s.summary.orders)) {
            switch (o->type) {
            case GenericOrderType::mesa: ++s.tableOrders; break;
            case GenericOrderType::balcao: ++s.counterOrders; break;
            case GenericOrderType::delivery: ++s.deliveryOrders; break;
            }
        }
        // The worker gets figures only, never the state's orders.
        s.summary.orders.clear();
        model.sessions.append(std::move(s));
    }
    return model;
}

// Goes over the sessions three times: first for the totals and the highlighted sessions, then for
// the one-line rows of the consolidated table, and last for a detailed box per session. The rows
// and boxes keep the order of the model.
Document cashSessionsDocument(const CashSessionsModel& model, const AppLocalizations& l10n)
{
    double sold = 0, received = 0, pending = 0, cash = 0;
    int pendingOrders = 0;
    OrderedMap<QString, double> methods;
    // These point into model.sessions, which is const and does not change during the call. They
    // stay null only when there are no sessions.
    const CashSessionsModel::Session* best = nullptr;
    const CashSessionsModel::Session* lowest = nullptr;
    const CashSessionsModel::Session* highestPending = nullptr;
    for (const auto& s : model.sessions) {
        const auto& m = s.summary;
        addMoney(sold, m.salesTotal);
        addMoney(received, m.receivedTotal);
        addMoney(pending, m.receivableTotal);
        addMoney(cash, m.cashReceivedTotal);
        pendingOrders += m.unsettledOrdersCount;
        for (const auto& [method, amount] : m.totalsByMethod)
            addMoney(methods[method], amount);
        // The first session sets all three pointers. After that the comparisons are strict, so the
        // earlier session wins a tie: with sales of 100, 80 and 100, the best is the first and the
        // lowest the second. A single session is both best and lowest.
        if (!best || m.salesTotal > best->summary.salesTotal)
            best = &s;
        if (!lowest || m.salesTotal < lowest->summary.salesTotal)
            lowest = &s;
        if (!highestPending || m.receivableTotal > highestPending->summary.receivableTotal)
            highestPending = &s;
    }
    // Average per session, not per order: 300 sold over three sessions gives 100. The average per
    // order is worked out for each session in its own box.
    const double average = Money::fromReal(sold).dividedBy(model.sessions.size()).toReal();
    // A closed session is dated by its closing, so one opened on the 31st and closed after
    // midnight shows under the 1st. An open one is dated by its opening.
    const auto dayOf = [](const CashSession& s) { return s.closedAt ? *s.closedAt : s.openedAt; };
    const auto summaryLabel = [&](const CashSessionsModel::Session& s, double value) -> QString {
        return formatDate(dayOf(s.session)) + QStringLiteral(" - ") + money(value);
    };
    // Splits whole minutes into hours and the rest: 135 becomes 2 and 15. Both callers pass
    // durationMinutes, which is never negative, so neither part can be.
    const auto hm = [](double minutes) {
        const qint64 m = static_cast<qint64>(minutes);
        return std::pair<qint64, qint64>(m / 60, m % 60);
    };
    // Both items take the default flex weight, so the two boxes get equal shares of the row.
    const auto pairRow = [](BlockPtr a, BlockPtr b, double gap) {
        return row({RowItem::flex(std::move(a)), RowItem::flex(std::move(b))}, gap);
    };

    Document d;
    d.title = l10n.uiRelatorioSessoesCaixa();
    d.blocks = {bold(l10n.uiRelatorioSessoesCaixa(), 24), spacer(8),
                plain(l10n.uiUltimasSessoesFechadas(QString::number(model.sessions.size())), 14, kGrey), spacer(4),
                plain(l10n.uiGerado(formatDateTime(model.now)), 11, kGrey), divider(), spacer(16),
                pairRow(metricBox(l10n.uiVendidoMetric(), money(sold)), metricBox(l10n.uiTotalRecebido(), money(received)), 16),
                spacer(16),
                pairRow(metricBox(l10n.uiPendencias(), money(pending)), metricBox(l10n.uiMediaEmVendas(), money(average)), 16),
                spacer(16),
                pairRow(metricBox(l10n.uiCashReceived(), money(cash)),
                        metricBox(l10n.uiPedidosPendentes(), QString::number(pendingOrders)), 16),
                spacer(24)};
    // One test covers the three pointers, since they are all set by the first session. When
    // nothing is pending anywhere, the highest pending box shows the first session with a zero
    // amount.
    if (best) {
        d.blocks += {bold(l10n.uiDestaques(), 16), spacer(12),
                     pairRow(metricBox(l10n.uiBestSession(), summaryLabel(*best, best->summary.salesTotal)),
                             metricBox(l10n.uiLowestSession(), summaryLabel(*lowest, lowest->summary.salesTotal)), 12),
                     spacer(12),
                     row({RowItem::natural(metricBox(l10n.uiHighestPending(),
                                                     summaryLabel(*highestPending, highestPending->summary.receivableTotal)))}),
                     spacer(24)};
    }
    if (!methods.isEmpty()) {
        d.blocks += {bold(l10n.uiRecebimentosConsolidadosMetodo(), 16), spacer(12)};
        TableSpec t;
        t.headers = {l10n.uiMethod(), l10n.uiValue(), l10n.uiPercentOfReceived()};
        // The share is of the money received in all sessions, not of the sales: 45 out of 180
        // gives 25. With nothing received it is 0.
        for (const auto& [method, amount] : methods)
            t.rows.append({method, money(amount), percent(received > 0 ? amount / received * 100 : 0)});
        d.blocks += {table(t), spacer(24)};
    }
    d.blocks += {bold(l10n.uiResumoConsolidado(), 16), spacer(12)};
    TableSpec consolidated;
    consolidated.headers = {l10n.uiData(), l10n.uiVendidoMetric(), l10n.uiRecebido(), l10n.uiPendencias(),
                            l10n.uiPedidos(), l10n.uiDuration()};
    for (const auto& s : model.sessions) {
        // In this loop m is the minutes; in the detail loop below m is the session's summary and
        // the minutes are mi.
        const auto [h, m] = hm(durationMinutes(s.session));
        consolidated.rows.append({shortDate(dayOf(s.session)), money(s.summary.salesTotal), money(s.summary.receivedTotal),
                                  money(s.summary.receivableTotal), QString::number(s.ordersCount),
                                  QString::number(h) + QStringLiteral("h ") + QString::number(m) + QStringLiteral("m")});
    }
    d.blocks += {table(consolidated), spacer(24), bold(l10n.uiDetalhamentoSessao(), 16), spacer(12)};

    for (const auto& s : model.sessions) {
        const CashSession& session = s.session;
        const auto& m = s.summary;
        const auto [h, mi] = hm(durationMinutes(session));
        // Worked out once per session from its closing, opening, received, supply and withdrawal
        // amounts. The expected, declared and difference rows, and the notice about an old
        // closing, all read this one result, so they cannot disagree with each other.
        const CashConferenceData conference =
            buildCashConferenceData(session.closingAmount, m.cashReceivedTotal, session.initialAmount, m.receivedTotal,
                                    session.supplyTotal(), session.withdrawalTotal(), session.readsAsOldClosing());
        // Collects the content of one session's box. The info lambda below appends to it by
        // reference, so the order of the calls is the order on the page.
        QList<BlockPtr> inner;
        inner.append(row({RowItem::flex(bold(l10n.uiSessao(formatDate(dayOf(session))), 14)),
                          RowItem::natural(plain(l10n.uiHM(h, mi), 11, kGrey))},
                         8, CrossAlign::center));
        inner.append(spacer(8));
        inner.append(row({RowItem::flex(metricBox(l10n.uiVendidoMetric(), money(m.salesTotal))),
                          RowItem::flex(metricBox(l10n.uiRecebido(), money(m.receivedTotal))),
                          RowItem::flex(metricBox(l10n.uiPendencias(), money(m.receivableTotal)))},
                         8));
        inner.append(spacer(10));
        const auto info = [&](const QString& label, const QString& value) { inner.append(infoRow(label, value, 2.2, 1.4)); };
        info(l10n.uiOrdersInSession(), QString::number(s.ordersCount));
        // Divides by the stored count because the summary's order list was emptied when the model
        // was made. 90 sold in 4 orders gives 22.50; a session without orders shows 0 and is not
        // divided.
        info(l10n.uiTicketMedio(), money(s.ordersCount > 0 ? m.salesTotal / s.ordersCount : 0));
        info(l10n.uiTableCounterDelivery(), QStringLiteral("%1 / %2 / %3").arg(s.tableOrders).arg(s.counterOrders).arg(s.deliveryOrders));
        info(l10n.uiPedidosPendentes(), QString::number(m.unsettledOrdersCount));
        info(l10n.uiTotalReceivedAllMethods(), money(m.receivedTotal));
        info(l10n.uiCashReceived(), money(m.cashReceivedTotal));
        info(l10n.initialCashAmount(), money(session.initialAmount));
        // Without movements these two rows are left out, but the conference above receives both
        // totals in either case.
        if (!session.movements.isEmpty()) {
            info(l10n.cashSupplies(), money(session.supplyTotal()));
            info(l10n.cashWithdrawals(), money(session.withdrawalTotal()));
        }
        info(l10n.uiExpectedCashInRegister(), money(conference.expectedCashAmount));
        info(l10n.uiCashConferenceConsiders(), l10n.uiOnlyCashInRegister());
        // The difference only means something against a declared amount, so both rows depend on
        // it. A session without one still shows the expected cash.
        if (conference.countedCashAmount) {
            info(l10n.uiDeclaredCashInRegister(), money(*conference.countedCashAmount));
            info(l10n.cashDifference(), money(conference.difference));
        }
        if (!m.totalsByMethod.isEmpty()) {
            inner += {spacer(10), bold(l10n.uiPagamentosMetodo(), 12), spacer(6)};
            TableSpec t;
            t.headers = {l10n.uiMethod(), l10n.uiValue()};
            t.fontSize = t.headerFontSize = 10;
            for (const auto& [method, amount] : m.totalsByMethod)
                t.rows.append({method, money(amount)});
            inner.append(table(t));
        }
        if (!session.movements.isEmpty()) {
            inner += {spacer(10), bold(l10n.cashMovementsTitle(), 12), spacer(6)};
            TableSpec t;
            t.headers = {l10n.cashMovementTime(), l10n.cashMovementType(), l10n.uiValue(), l10n.cashMovementNote()};
            t.fontSize = t.headerFontSize = 9;
            // Tests only for a supply, so any other movement type is labelled as a withdrawal. A
            // missing note becomes an empty cell.
            for (const CashMovement& mv : session.movements)
                t.rows.append({formatTime(mv.createdAt),
                               mv.type == CashMovementType::supply ? l10n.cashSupply() : l10n.cashWithdrawal(),
                               money(mv.amount), mv.note.value_or(QString()).trimmed()});
            inner.append(table(t));
        }
        // Trimmed before the test, so a note of blanks alone counts as none and leaves no heading
        // behind.
        const QString note = session.note.value_or(QString()).trimmed();
        if (!note.isEmpty())
            inner += {spacer(10), bold(l10n.cashClosingNote() + QStringLiteral(":"), 11), spacer(4), plain(note, 10)};
        // Tells the reader that the cash figures in this box were adjusted, so it hangs on the
        // same conference result that supplied them.
        if (conference.legacyClosingAdjusted)
            inner += {spacer(8),
                      plain(l10n.uiSessaoAntigaAjustadaFechamentoSalvoUsavaTotalRecebidoConferenciaFoiCorrigidaPeloDinheiro(),
                            10, kWarning)};
        BoxStyle style;
        style.padding = Insets::all(14);
        style.border = kLightBorder;
        style.borderWidth = 1;
        style.radius = 6;
        // The box is built last, when every optional part has been added to inner; the spacer
        // keeps it apart from the next session.
        d.blocks += {box(column(inner), style), spacer(16)};
    }
    d.blocks += {divider(), spacer(8), generated(l10n, model.now)};
    return d;
}

// Dated by the day of the summary alone: it takes no current time and prints no generated line.
// All amounts come from the summary, and nothing is added up here.
Document dailySummaryDocument(const DailyBusinessSummary& s, const AppLocalizations& l10n)
{
    Document d;
    d.title = l10n.dailyBusinessSummaryTitle();
    d.blocks = {bold(l10n.dailyBusinessSummaryTitle(), 22), plain(formatDate(s.date), 10)};
    // While a cash session is open the day's figures can still change, so the notice comes before
    // any of them.
    if (s.hasOpenCashSession)
        d.blocks.append(plain(l10n.dailyBusinessSummaryPartial(), 10, kWarning));
    d.blocks.append(divider());
    d.blocks.append(flow({metricBox(l10n.uiVendas(), money(s.totalSold)), metricBox(l10n.uiRecebido(), money(s.totalReceived)),
                          metricBox(l10n.uiPendencias(), money(s.totalPending)),
                          metricBox(l10n.averageTicket(), money(s.averageTicket)),
                          metricBox(l10n.dailyBusinessOrdersCreated(), QString::number(s.ordersCreated)),
                          metricBox(l10n.dailyBusinessOrdersClosed(), QString::number(s.ordersClosed))},
                         8, 8));
    d.blocks += {spacer(16), bold(l10n.dailyBusinessCashSection(), 15), spacer(6)};
    TableSpec cash;
    cash.headers = {l10n.uiItem(), l10n.uiValue()};
    // The six rows are fixed and print even when the amounts are zero, unlike the two sections
    // below, which are dropped when empty. They run from the opening amount through the movements
    // to the expected, counted and difference totals.
    cash.rows = {{l10n.initialCashAmount(), money(s.cashInitialTotal)},
                 {l10n.cashSupplies(), money(s.cashSuppliesTotal)},
                 {l10n.cashWithdrawals(), money(s.cashWithdrawalsTotal)},
                 {l10n.expectedCashAmount(), money(s.cashExpectedTotal)},
                 {l10n.dailyBusinessCountedCash(), money(s.cashCountedTotal)},
                 {l10n.cashDifference(), money(s.cashDifferenceTotal)}};
    d.blocks.append(table(cash));
    if (!s.receivedByMethod.isEmpty()) {
        d.blocks += {spacer(16), bold(l10n.paymentMethods(), 15), spacer(6)};
        TableSpec t;
        t.headers = {l10n.uiMethod(), l10n.uiValue()};
        for (const auto& [method, amount] : s.receivedByMethod)
            t.rows.append({method, money(amount)});
        d.blocks.append(table(t));
    }
    if (!s.topProducts.isEmpty()) {
        d.blocks += {spacer(16), bold(l10n.topProducts(), 15), spacer(6)};
        TableSpec t;
        t.headers = {l10n.product(), l10n.uiValue()};
        // Prints every product in the order given; the choice of how many count as top products is
        // made before this call.
        for (const auto& p : s.topProducts)
            t.rows.append({p.productName, money(p.revenue)});
        d.blocks.append(table(t));
    }
    return d;
}

} // namespace mesavo::reports::exports
