/*
 * Composes the text bodies of order receipts, production tickets, cash and delivery reports and
 * the printer test, for a width given in characters. Each build method appends to one string from
 * top to bottom, so the order of the statements is the order on paper; PrintFormatter does the
 * centring, rules and amount lines. Order receipts and production tickets share writeItemDetails,
 * and the delivery receipt ends with writeDeliveryChargeSummary. The methods keep no state, but
 * several read the clock, so equal input can give different text.
 */
#include "printing/thermal_receipt_builder_service.h"

#include "models/order_amounts.h"

#include "models/cash_session_summary.h"
#include "models/clock.h"
#include "models/currency_format.h"
#include "models/kilogram_label.h"
#include "models/localization_preferences.h"
#include "models/order_financial_check.h"
#include "state/orders/order_number_service.h"

#include <QVariant>
#include <algorithm>
#include <cmath>

namespace mesavo {

namespace {

// Quantities are doubles and may carry rounding noise: 0.1 + 0.2 against 0.3 counts as unchanged,
// while 0.300 against 0.301 kg counts as a change.
constexpr double kQuantityTolerance = 0.0001;

// Built once per receipt, so items and additions are looked up by id without searching the catalog
// again. A repeated id takes the later name.
QHash<QString, QString> productNames(const QList<Product>& catalog)
{
    QHash<QString, QString> names;
    for (const Product& p : catalog)
        names.insert(p.id, p.name);
    return names;
}

// An id that is not in the catalog stands for itself, so the line of a removed product is still
// printed.
QString nameOf(const QHash<QString, QString>& names, const QString& id) { return names.value(id, id); }

QString line(const QString& text) { return text + u'\n'; }

// A value of a loosely typed map as a number, when it is one.
std::optional<double> numberOf(const QVariant& value)
{
    // Text is not parsed: a string "12.5" gives nullopt, as do a bool and a missing value, and the
    // callers then print 0.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// A missing key and a null value both give empty text, which the callers take as a sign to try the
// next field.
QString textOf(const QVariant& value) { return value.isValid() && !value.isNull() ? value.toString() : QString(); }

QList<std::pair<QString, double>> sortedByName(const OrderedMap<QString, double>& totals)
{
    QList<std::pair<QString, double>> sorted(totals.begin(), totals.end());
    // QString's "<" compares code units, not by locale: capitals come before small letters, and
    // accented letters after "z".
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return sorted;
}

} // namespace

void ThermalReceiptBuilderService::writeItemDetails(QString& out, const GenericOrderItem& item,
                                                    const QHash<QString, QString>& names) const
{
    if (item.pizzaSelection)
        for (const QString& detail : item.pizzaSelection->detailLines(m_fmt.l10n()))
            out += line(QStringLiteral("  ") + detail);
    // Additions are stored per unit and printed for the whole line: one extra on an item with
    // quantity 2 prints as "+ 2x".
    for (const auto& [additionId, count] : item.additions)
        out += line(QStringLiteral("  + %1x ").arg(count * item.quantity) + nameOf(names, additionId));
}

// Subtotal, service fee, total and the amount to collect come from OrderFinancialCheck, delivery
// fee and discount from OrderAmounts; both get the same items and order, so the parts must be kept
// consistent there and not recomputed here. The catalog supplies only names.
QString ThermalReceiptBuilderService::buildGenericOrderReceiptBody(const QList<GenericOrderItem>& items,
                                                                   const GenericOrder& order,
                                                                   const QList<Product>& catalog, int width) const
{
    const AppLocalizations& l = m_fmt.l10n();
    const OrderFinancialCheck check = OrderFinancialCheck::evaluate(items, order);
    const QHash<QString, QString> names = productNames(catalog);
    QString out;
    // An order without a number title gets the general order heading, so the first line is not
    // left out.
    out += line(PrintFormatter::center(m_fmt.genericOrderNumberTitle(order).value_or(l.printOrderHeader()).toUpper(), width));
    out += line(PrintFormatter::center(m_fmt.genericOrderTitle(order), width));
    out += line(PrintFormatter::center(PrintFormatter::dateTimeText(order.createdAt), width));
    if (!order.createdBy.trimmed().isEmpty())
        out += line(PrintFormatter::center(l.printOriginLine(order.createdBy), width));
    out += PrintFormatter::rule(width);
    // An empty order still prints its totals, with a notice in place of the items.
    if (items.isEmpty()) {
        out += line(QStringLiteral("Nenhum item no pedido."));
    } else {
        for (const GenericOrderItem& item : items) {
            PrintFormatter::writeAmountLine(out, item.displayQuantityLabel(l) + u' ' + nameOf(names, item.productId),
                                            item.total().toReal(), width);
            writeItemDetails(out, item, names);
            const QString note = item.note.value_or(QString()).trimmed();
            if (!note.isEmpty())
                out += line(QStringLiteral("  obs: ") + note);
        }
    }
    out += PrintFormatter::rule(width);
    PrintFormatter::writeAmountLine(out, QStringLiteral("Subtotal:"), check.itemsTotal, width);
    // Service fee, delivery fee and discount lines appear only when they are above zero.
    if (check.serviceFeeValue > 0)
        PrintFormatter::writeAmountLine(
            out, QStringLiteral("Servico (%1%):")
                     .arg(serviceFeePercentNumber(order.serviceFeePercent, LocalizationPreferences::decimalSeparator())),
            check.serviceFeeValue, width);
    const OrderAmounts amounts = OrderAmounts::of(order, items);
    if (amounts.deliveryFee > Money())
        PrintFormatter::writeAmountLine(out, QStringLiteral("Entrega:"), amounts.deliveryFee.toReal(), width);
    // Printed with a minus sign, so the column can be added up as it stands.
    if (amounts.discount > Money())
        PrintFormatter::writeAmountLine(out, QStringLiteral("Desconto:"), -amounts.discount.toReal(), width);
    // An address left on an order of another type is not printed.
    const QString address = order.deliveryAddress.value_or(QString()).trimmed();
    if (order.type == GenericOrderType::delivery && !address.isEmpty())
        out += line(QStringLiteral("Endereco: ") + address);
    out += PrintFormatter::rule(width);
    out += line(PrintFormatter::center(l.printTotalLine(PrintFormatter::formatCurrencyBr(check.grandTotal)), width));
    if (!order.payments.isEmpty()) {
        out += u'\n';
        out += line(QStringLiteral("Recebimentos:"));
        for (const OrderPayment& payment : order.payments)
            PrintFormatter::writeAmountLine(out, m_fmt.paymentMethodName(payment.method), payment.amount, width);
    }
    // Added up as Money, the type of the received amount, so the two can be compared without the
    // drift of summed doubles.
    Money cashPaid;
    for (const OrderPayment& payment : order.payments)
        if (PrintFormatter::isCashMethod(payment.method))
            cashPaid += Money::fromReal(payment.amount);
    const Money received = Money::fromReal(order.receivedAmount);
    // The cash lines explain change: 45.00 paid in cash with 50.00 received prints the amount
    // tendered and 5.00 change. With exactly 45.00 received neither line appears, as the payment
    // line above already says it.
    const bool gaveChange = (received - cashPaid).exceedsOneCent();
    if (received > Money() && (!cashPaid.exceedsOneCent() || gaveChange)) {
        PrintFormatter::writeAmountLine(out, l.printCashTenderedLabel(), received.toReal(), width);
        if (gaveChange)
            PrintFormatter::writeAmountLine(out, l.printChangeLabel(), (received - cashPaid).toReal(), width);
    }
    // The closing line either confirms payment or names what is still to be collected, by the
    // check's own verdict.
    out += line(PrintFormatter::center(
        check.isSettled ? l.printOrderPaid() : l.printAmountToCollectLine(PrintFormatter::formatCurrencyBr(check.receivableTotal)),
        width));
    out += u'\n';
    return out;
}

// Formats a quantity that is not the item's current one, such as the amount sent earlier, for
// which the item has no label. Weights keep their decimals and get "kg"; other items are cut to
// whole units, so 2.0 prints as "2x".
QString ThermalReceiptBuilderService::productionQuantityLabel(const GenericOrderItem& item, double quantity)
{
    if (item.saleMode == ProductSaleMode::weight)
        return formatKilogramNumber(quantity, LocalizationPreferences::decimalSeparator()) + QStringLiteral(" kg");
    return QString::number(static_cast<qint64>(std::trunc(quantity))) + u'x';
}

// The destination affects nothing but the heading, and that only without a sector name. Items are
// not filtered by sector, so the caller must pass just those of this ticket.
QString ThermalReceiptBuilderService::buildProductionOrderReceiptBody(ProductionPrintDestination destination,
                                                                      bool isReprint,
                                                                      const QList<GenericOrderItem>& items,
                                                                      const GenericOrder& order,
                                                                      const QList<Product>& catalog,
                                                                      const QString& sectorName, int width) const
{
    const AppLocalizations& l = m_fmt.l10n();
    const QHash<QString, QString> names = productNames(catalog);
    // Served items are removed up front, so the empty notice and the count at the end speak of
    // what is really on the ticket.
    QList<GenericOrderItem> printed;
    for (const GenericOrderItem& item : items)
        if (!item.served)
            printed.append(item);

    // A sector name wins over the destination: "Bar" prints "VIA BAR" even when the destination is
    // beverages. Anything that is neither beverages nor none gets the kitchen heading.
    QString heading;
    if (!sectorName.trimmed().isEmpty())
        heading = QStringLiteral("VIA ") + sectorName.trimmed().toUpper();
    else if (destination == ProductionPrintDestination::beverages)
        heading = l.printBeveragesCopyHeader();
    else if (destination == ProductionPrintDestination::none)
        heading = l.printOrderHeader();
    else
        heading = l.printKitchenCopyHeader();

    QString out;
    out += line(PrintFormatter::center(heading, width));
    if (isReprint)
        out += line(PrintFormatter::center(QStringLiteral("REIMPRESSÃO"), width));
    // Unlike the order receipt, the ticket has no substitute for a missing number, because its
    // heading is already printed.
    if (const auto number = m_fmt.genericOrderNumberTitle(order))
        out += line(PrintFormatter::center(number->toUpper(), width));
    out += line(PrintFormatter::center(m_fmt.genericOrderTitle(order), width));
    // The time of printing, not of the order, so a later ticket for the same order can be told
    // from the first.
    out += line(PrintFormatter::center(PrintFormatter::dateTimeText(Clock::now()), width));
    out += PrintFormatter::rule(width);
    if (printed.isEmpty()) {
        out += line(QStringLiteral("Nenhum item pendente."));
    } else {
        for (const GenericOrderItem& item : printed) {
            out += line(item.displayQuantityLabel(l) + u' ' + nameOf(names, item.productId));
            // Tells the sector that an item it already has was changed: 2 sent and 3 now prints
            // "antes 2x" and then the current label. An item not sent before has no sent quantity
            // and gets no such line, and a reprint leaves it out.
            if (!isReprint && item.productionSentQuantity
                && std::fabs(*item.productionSentQuantity - item.effectiveQuantity()) > kQuantityTolerance)
                out += line(QStringLiteral("  ATUALIZAÇÃO: antes ") + productionQuantityLabel(item, *item.productionSentQuantity)
                            + QStringLiteral(", agora ") + item.displayQuantityLabel(l));
            writeItemDetails(out, item, names);
            const QString note = item.note.value_or(QString()).trimmed();
            if (!note.isEmpty())
                out += line(QStringLiteral("  ") + l.printNoteAbbrev() + QStringLiteral(": ") + note);
            out += u'\n';
        }
        out += PrintFormatter::rule(width);
        // Counts item lines, not units: two items of three units each count as 2.
        out += line(PrintFormatter::center(l.printPendingItemsLine(qint64(printed.size())), width));
    }
    out += u'\n';
    return out;
}

// The cash conference, the list of movements and the closing note depend on an initial amount;
// without one the report holds the totals, the receipts by method and the sold items.
QString ThermalReceiptBuilderService::buildCashReportBody(const CashReportInput& in, int width) const
{
    const AppLocalizations& l = m_fmt.l10n();
    double supplies = 0;
    double withdrawals = 0;
    // The conditional yields a reference, so the amount goes straight into one of the two sums. A
    // movement that is not a supply counts as a withdrawal.
    for (const CashMovement& m : in.movements)
        addMoney(m.type == CashMovementType::supply ? supplies : withdrawals, m.amount);

    QString out;
    out += line(PrintFormatter::center(l.printCashReportDetailed(), width));
    out += line(PrintFormatter::center(l.printSessionLine(in.sessionId), width));
    out += line(PrintFormatter::center(PrintFormatter::dateTimeText(Clock::now()), width));
    out += PrintFormatter::rule(width);
    PrintFormatter::writeAmountLine(out, l.printTotalSoldLabel(), in.totalSold, width);
    PrintFormatter::writeAmountLine(out, l.printTotalReceivedAllMethodsLabel(), in.totalReceived, width);
    if (in.pendingAmount > 0)
        PrintFormatter::writeAmountLine(out, l.printPendingLabel(), in.pendingAmount, width);

    // Sorted once and used in both the conference and the receipts section, so the methods appear
    // in the same order in each.
    const auto methods = sortedByName(in.totalsByPaymentMethod);
    if (in.initialAmount) {
        // Expected cash and difference are worked out by buildCashConferenceData and only printed
        // here; a change to the rule belongs there.
        const CashConferenceData conf = buildCashConferenceData(in.countedClosingAmount, in.cashReceived, *in.initialAmount,
                                                                in.totalReceived, supplies, withdrawals, in.oldClosing);
        out += PrintFormatter::rule(width);
        out += line(l.printCashConferenceHeader());
        PrintFormatter::writeAmountLine(out, l.printInitialAmountLabel(), *in.initialAmount, width);
        PrintFormatter::writeAmountLine(out, l.printTotalReceivedAllMethodsLabel(), in.totalReceived, width);
        for (const auto& [name, amount] : methods)
            PrintFormatter::writeAmountLine(out, QStringLiteral("  ") + name + u':', amount, width);
        PrintFormatter::writeAmountLine(out, l.printCashReceivedLabel(), in.cashReceived, width);
        // With at least one movement both sums are printed, even if one is zero.
        if (!in.movements.isEmpty()) {
            PrintFormatter::writeAmountLine(out, l.cashSupplies() + u':', supplies, width);
            PrintFormatter::writeAmountLine(out, l.cashWithdrawals() + u':', withdrawals, width);
        }
        PrintFormatter::writeAmountLine(out, l.printExpectedCashLabel(), conf.expectedCashAmount, width);
        // Without a counted amount there is nothing to compare, so the expected cash stands alone.
        if (conf.countedCashAmount) {
            PrintFormatter::writeAmountLine(out, l.printDeclaredCashLabel(), *conf.countedCashAmount, width);
            PrintFormatter::writeAmountLine(out, QStringLiteral("Diferenca:"), conf.difference, width);
        }
        if (conf.legacyClosingAdjusted)
            out += line(QStringLiteral("Obs: conferencia ajustada pelo dinheiro de sessao antiga."));
        // The sums above show how much moved; this section shows when and why, with the time, kind
        // and amount of each movement and its note when it has one.
        if (!in.movements.isEmpty()) {
            out += PrintFormatter::rule(width);
            out += line(l.cashMovementsTitle());
            for (const CashMovement& m : in.movements) {
                const QString kind = m.type == CashMovementType::supply ? l.cashSupply() : l.cashWithdrawal();
                PrintFormatter::writeAmountLine(out, PrintFormatter::timeText(m.createdAt) + u' ' + kind + u':', m.amount, width);
                const QString note = m.note.value_or(QString()).trimmed();
                if (!note.isEmpty())
                    out += line(QStringLiteral("  ") + note);
            }
        }
        const QString closingNote = in.closingNote.value_or(QString()).trimmed();
        if (!closingNote.isEmpty()) {
            out += PrintFormatter::rule(width);
            out += line(l.cashClosingNote() + u':');
            out += line(closingNote);
        }
    }
    // Stands outside the conference block, so the methods are listed even when there is no initial
    // amount.
    if (!methods.isEmpty()) {
        out += PrintFormatter::rule(width);
        out += line(l.printReceiptsByMethodHeader());
        for (const auto& [name, amount] : methods)
            PrintFormatter::writeAmountLine(out, name, amount, width);
    }
    if (!in.soldItems.isEmpty()) {
        out += PrintFormatter::rule(width);
        out += line(l.printSoldItemsHeader());
        for (const QVariantMap& item : in.soldItems) {
            // An adjustment is an amount without a quantity, so it prints just its name and total.
            if (item.value(QStringLiteral("adjustment")).toBool()) {
                PrintFormatter::writeAmountLine(out, textOf(item.value(QStringLiteral("name"))),
                                                numberOf(item.value(QStringLiteral("total"))).value_or(0.0), width);
                continue;
            }
            // The ready label comes first, then the plain quantity, then "1": a row named "Suco"
            // with only a quantity of 3 prints "Suco - 3". A total that is no number prints as 0
            // and keeps its line.
            QString quantity = textOf(item.value(QStringLiteral("quantityLabel")));
            if (quantity.isEmpty())
                quantity = textOf(item.value(QStringLiteral("quantity")));
            if (quantity.isEmpty())
                quantity = QStringLiteral("1");
            PrintFormatter::writeAmountLine(out, textOf(item.value(QStringLiteral("name"))) + QStringLiteral(" - ") + quantity,
                                            numberOf(item.value(QStringLiteral("total"))).value_or(0.0), width);
        }
    }
    out += u'\n';
    return out;
}

// Prints the figures as the summary holds them and adds up nothing. The partial mark depends on
// the clock: it shows until the midnight that ends the summary's date, so printing the same day
// again later may drop it.
QString ThermalReceiptBuilderService::buildDailyBusinessSummaryBody(const reports::DailyBusinessSummary& s, int width) const
{
    const AppLocalizations& l = m_fmt.l10n();
    QString out;
    out += line(PrintFormatter::center(l.dailyBusinessSummaryTitle(), width));
    out += line(PrintFormatter::center(PrintFormatter::dateText(s.date), width));
    // The day is not over yet.
    if (Clock::now() < s.date.startOfDay().addDays(1))
        out += line(PrintFormatter::center(l.dailyBusinessSummaryPartial(), width));
    out += PrintFormatter::rule(width);
    PrintFormatter::writeAmountLine(out, l.uiVendas(), s.totalSold, width);
    PrintFormatter::writeAmountLine(out, l.uiRecebido(), s.totalReceived, width);
    PrintFormatter::writeAmountLine(out, l.uiPendencias(), s.totalPending, width);
    PrintFormatter::writeAmountLine(out, l.averageTicket(), s.averageTicket, width);
    // Order counts are written as plain text, because an amount line would format them as money.
    out += line(l.dailyBusinessOrdersCreated() + QStringLiteral(": ") + QString::number(s.ordersCreated));
    out += line(l.dailyBusinessOrdersClosed() + QStringLiteral(": ") + QString::number(s.ordersClosed));
    out += line(l.dailyBusinessOrdersPending() + QStringLiteral(": ") + QString::number(s.openOrders));
    out += PrintFormatter::rule(width);
    out += line(l.dailyBusinessCashSection());
    PrintFormatter::writeAmountLine(out, l.initialCashAmount(), s.cashInitialTotal, width);
    PrintFormatter::writeAmountLine(out, l.cashSupplies(), s.cashSuppliesTotal, width);
    PrintFormatter::writeAmountLine(out, l.cashWithdrawals(), s.cashWithdrawalsTotal, width);
    PrintFormatter::writeAmountLine(out, l.expectedCashAmount(), s.cashExpectedTotal, width);
    PrintFormatter::writeAmountLine(out, l.dailyBusinessCountedCash(), s.cashCountedTotal, width);
    PrintFormatter::writeAmountLine(out, l.cashDifference(), s.cashDifferenceTotal, width);
    // Methods keep the order of the summary's map, whereas the cash report sorts them by name.
    // Without receipts the section is left out, heading included.
    if (s.receivedByMethod.size() > 0) {
        out += PrintFormatter::rule(width);
        out += line(l.paymentMethods());
        for (const auto& [name, amount] : s.receivedByMethod)
            PrintFormatter::writeAmountLine(out, name, amount, width);
    }
    // The products come in the order the summary ranks them; an empty list leaves out the rule and
    // the heading too.
    if (!s.topProducts.isEmpty()) {
        out += PrintFormatter::rule(width);
        out += line(l.topProducts());
        for (const auto& product : s.topProducts)
            PrintFormatter::writeAmountLine(out, product.productName, product.revenue, width);
    }
    out += u'\n';
    return out;
}

// The totals at the top are added up here from the entries, while the blocks per courier come from
// the summaries. Deliveries without a courier count in the totals as well, so the blocks need not
// add up to them.
QString ThermalReceiptBuilderService::buildDeliveryCourierReportBody(const reports::DeliveryCourierReport& r, int width) const
{
    const AppLocalizations& l = m_fmt.l10n();
    double orderTotal = 0;
    double fees = 0;
    double costs = 0;
    int withoutCourier = 0;
    for (const auto& e : r.entries) {
        addMoney(orderTotal, e.orderTotal);
        addMoney(fees, e.deliveryFee);
        addMoney(costs, e.courierCost);
        // Shown as a line of its own, so deliveries that still lack a courier stand out.
        if (!e.hasCourier())
            ++withoutCourier;
    }
    QString out;
    out += line(PrintFormatter::center(l.deliveryCourierReportTitle(), width));
    out += line(PrintFormatter::center(
        PrintFormatter::shortDateText(r.range.start) + QStringLiteral(" - ") + PrintFormatter::shortDateText(r.range.end), width));
    out += PrintFormatter::rule(width);
    out += line(l.deliveryCourierDeliveries() + QStringLiteral(": ") + QString::number(r.entries.size()));
    out += line(l.deliveryCourierWithoutCourier() + QStringLiteral(": ") + QString::number(withoutCourier));
    PrintFormatter::writeAmountLine(out, l.deliveryCourierOrderTotal(), orderTotal, width);
    PrintFormatter::writeAmountLine(out, l.deliveryCourierFees(), fees, width);
    PrintFormatter::writeAmountLine(out, l.deliveryCourierCosts(), costs, width);
    // Fees less courier costs: 30.00 in fees and 25.00 in costs leave 5.00. The result can be
    // negative and is printed as such.
    PrintFormatter::writeAmountLine(out, l.deliveryCourierNetResult(), fees - costs, width);
    for (const auto& c : r.summaries) {
        out += PrintFormatter::rule(width);
        out += line(c.courierName + QStringLiteral(": ") + QString::number(c.deliveries));
        PrintFormatter::writeAmountLine(out, l.deliveryCourierCosts(), c.courierCosts, width);
        // The same subtraction for one courier, from that courier's own sums.
        PrintFormatter::writeAmountLine(out, l.deliveryCourierNetResult(), c.deliveryFees - c.courierCosts, width);
    }
    out += u'\n';
    return out;
}

void ThermalReceiptBuilderService::writeDeliveryChargeSummary(QString& out, const QList<OrderPayment>& payments,
                                                              int width, double total) const
{
    const AppLocalizations& l = m_fmt.l10n();
    double paid = 0;
    for (const OrderPayment& p : payments)
        paid += p.amount;
    // Paying more than the total gives 0, not a negative amount to collect.
    const double toCollect = std::max(0.0, total - paid);
    out += PrintFormatter::rule(width);
    // The sums are doubles, so up to one cent counts as nothing paid; the check for a remaining
    // difference below uses the same limit.
    if (payments.isEmpty() || paid <= 0.01) {
        PrintFormatter::writeAmountLine(out, l.printCollectLabel(), total, width);
        return;
    }
    out += line(l.uiPAGO());
    // Payments by the same method are merged under its name: 20.00 and 10.00 print as one line of
    // 30.00.
    OrderedMap<QString, double> byName;
    for (const OrderPayment& p : payments) {
        const QString name = m_fmt.paymentMethodName(p.method);
        byName.insert(name, byName.value(name, 0.0) + p.amount);
    }
    for (const auto& [name, amount] : byName)
        PrintFormatter::writeAmountLine(out, name, amount, width);
    if (toCollect > 0.01)
        PrintFormatter::writeAmountLine(out, l.printCollectDifferenceLabel(), toCollect, width);
    else
        out += line(PrintFormatter::center(l.deliveryChargeDoNotCollect(), width));
}

// Customer, address, items and total come ready in the input, so no catalog or order is read here.
// The time on it is that of printing.
QString ThermalReceiptBuilderService::buildDeliveryReceiptBody(const DeliveryReceiptInput& in, int width) const
{
    const AppLocalizations& l = m_fmt.l10n();
    QString out;
    out += line(PrintFormatter::center(l.deliveryShareTitle(), width));
    if (in.orderNumber)
        out += line(PrintFormatter::center(
            l.orderNumber(QStringLiteral("%1").arg(*in.orderNumber, 3, 10, QChar(u'0'))).toUpper(), width));
    out += line(PrintFormatter::center(l.uiPedidoOrder(in.orderLabel), width));
    out += line(PrintFormatter::center(PrintFormatter::dateTimeText(Clock::now()), width));
    out += PrintFormatter::rule(width);
    out += line(l.deliveryShareCustomerHeader());
    out += line(in.customerName);
    const QString phone = in.customerPhone.value_or(QString()).trimmed();
    if (!phone.isEmpty())
        out += line(l.deliverySharePhoneLine(phone));
    out += PrintFormatter::rule(width);
    out += line(l.printDeliveryAddressHeader());
    out += line(in.address);
    out += PrintFormatter::rule(width);
    out += line(l.deliveryShareItemsHeader());
    for (const QVariantMap& item : in.items) {
        QString name = textOf(item.value(QStringLiteral("name")));
        // A missing or null name becomes "Item"; a name that is present but empty stays empty.
        if (!item.contains(QStringLiteral("name")) || item.value(QStringLiteral("name")).isNull())
            name = QStringLiteral("Item");
        const QString label = textOf(item.value(QStringLiteral("quantityLabel")));
        // A ready label already carries its unit, so the name follows it without the " x " of the
        // plain quantities below.
        if (!label.isEmpty()) {
            out += line(label + u' ' + name);
            continue;
        }
        // Two keys may hold the quantity: "qty" is tried first, then "quantity", and "1" is used
        // when both are empty.
        QString quantity = textOf(item.value(QStringLiteral("qty")));
        if (quantity.isEmpty())
            quantity = textOf(item.value(QStringLiteral("quantity")));
        if (quantity.isEmpty())
            quantity = QStringLiteral("1");
        out += line(quantity + QStringLiteral(" x ") + name);
    }
    out += PrintFormatter::rule(width);
    PrintFormatter::writeAmountLine(out, l.total() + u':', in.total, width);
    // Gets the same total as the line above, so the amount to collect agrees with what the
    // customer reads.
    writeDeliveryChargeSummary(out, in.payments, width, in.total);
    out += u'\n';
    return out;
}

// The fixed lines are plain ASCII, so they read the same whatever code page the printer uses. The
// moment comes from the caller, which makes the text depend on the arguments alone.
QString ThermalReceiptBuilderService::buildPrinterTestBody(const LocalDateTime& moment, int width) const
{
    QString out;
    out += line(PrintFormatter::center(QStringLiteral("TESTE DE IMPRESSAO"), width));
    out += line(PrintFormatter::center(QStringLiteral("Se voce le isto, a impressora esta OK."), width));
    out += line(PrintFormatter::center(PrintFormatter::dateTimeText(moment), width));
    return out;
}

// Line amounts are quantity times price, 2 at 7.50 giving 15.00, while the total is taken from the
// Pedido itself. This body has no section for fees or payments.
QString ThermalReceiptBuilderService::buildLegacyPedidoBody(const Pedido& pedido, int width) const
{
    const AppLocalizations& l = m_fmt.l10n();
    QString out;
    out += line(PrintFormatter::center(l.printOrderHeader(), width));
    out += line(l.shareCustomerLine(pedido.customer));
    out += line(l.printDateLine(PrintFormatter::dateTimeText(pedido.date)));
    out += PrintFormatter::rule(width);
    for (const ItemPedido& item : pedido.items)
        PrintFormatter::writeAmountLine(out, QStringLiteral("%1x ").arg(item.quantity) + item.name, item.quantity * item.price, width);
    out += PrintFormatter::rule(width);
    out += line(PrintFormatter::center(l.printTotalLine(PrintFormatter::formatCurrencyBr(pedido.total())), width));
    return out;
}

} // namespace mesavo
