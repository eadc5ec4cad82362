/*
 * Builds sample inputs and the list of named receipt cases that run them through
 * ThermalReceiptBuilderService. The sample functions here return by value, so a case can alter its
 * copy, as the paid and unpaid delivery receipts do, without touching another case. receiptCases()
 * ties an input to a name and a paper width in characters, and the name is also the key under
 * which the expected text is found. The figures inside a sample agree with one another, so
 * changing one means changing its totals and the expected text too.
 */
#pragma once

#include "print_fixtures.h"
#include "printing/thermal_receipt_builder_service.h"

#include <functional>

namespace mesavo::test {

// Every body the receipt printer gets, on inputs that reach each of its blocks.
struct ReceiptCase {
    // Serves as the key into the expected texts and as the googletest parameter name, so it must
    // be unique and hold only letters, digits and underscores. The prefixes "TestPage" and
    // "Legacy" also exempt a body from the rule about the empty last line.
    const char* name;
    // Holds a call to make later, not a finished text: the cases are created while tests are
    // registered, and the body must be built inside the test, once the locale and clock are fixed.
    std::function<QString(const ThermalReceiptBuilderService&)> build;
};

// The drawer should hold 100 + 140 cash + 50 supply - 30 withdrawal = 260, so the counted 250
// prints a difference of -10. The three methods add up to the 350.5 received, which leaves 30 of
// the 380.5 sold pending. The spaces around both notes are there to be trimmed.
inline CashReportInput sampleCashReport()
{
    CashReportInput in;
    in.countedClosingAmount = 250;
    in.closingNote = QStringLiteral(" Troco conferido ");
    in.initialAmount = 100;
    CashMovement supply;
    supply.type = CashMovementType::supply;
    supply.amount = 50;
    supply.createdAt = LocalDateTime::fromParts(2025, 3, 7, 9, 15);
    supply.note = QStringLiteral(" moedas ");
    CashMovement withdrawal;
    withdrawal.type = CashMovementType::withdrawal;
    withdrawal.amount = 30;
    withdrawal.createdAt = LocalDateTime::fromParts(2025, 3, 7, 16, 0);
    in.movements = {supply, withdrawal};
    // Not in name order: both method blocks sort them.
    in.totalsByPaymentMethod.insert(QStringLiteral("PIX"), 120);
    in.totalsByPaymentMethod.insert(QStringLiteral("Dinheiro"), 140);
    in.totalsByPaymentMethod.insert(QStringLiteral("Cartão de Crédito"), 90.5);
    in.cashReceived = 140;
    in.totalSold = 380.5;
    in.pendingAmount = 30;
    in.totalReceived = 350.5;
    in.sessionId = QStringLiteral("cs-20250307");
    // One item for each way a quantity arrives: a number, a ready label, and none at all, which
    // prints as 1. The total "n/a" is not a number and prints as R$ 0,00.
    in.soldItems = {QVariantMap{{"name", "Pizza Grande"}, {"quantity", 3}, {"total", 147.0}},
                    QVariantMap{{"name", "Salada por quilo"}, {"quantityLabel", "1,2 kg"}, {"total", 60}},
                    QVariantMap{{"name", "Brinde"}, {"total", "n/a"}}};
    return in;
}

inline reports::ProductPerformance sampleTopProduct(const QString& name, double revenue)
{
    reports::ProductPerformance p;
    p.productName = name;
    p.revenue = revenue;
    return p;
}

// Today's summary (the clock stands on the 7th), so it prints as partial.
inline reports::DailyBusinessSummary sampleDailySummary()
{
    // The cash figures follow from each other: 100 + 600 in cash + 50 - 30 = 720 expected, and 715
    // counted gives -5. The average ticket is 1520.4 / 30 orders = 50.68.
    reports::DailyBusinessSummary s;
    s.date = LocalDateTime::fromParts(2025, 3, 7);
    s.totalSold = 1520.4;
    s.totalReceived = 1400;
    s.totalPending = 120.4;
    s.averageTicket = 50.68;
    s.ordersCreated = 30;
    s.ordersClosed = 28;
    s.openOrders = 2;
    // The summary's own order, not the names'.
    s.receivedByMethod.insert(QStringLiteral("PIX"), 800);
    s.receivedByMethod.insert(QStringLiteral("Dinheiro"), 600);
    s.cashInitialTotal = 100;
    s.cashSuppliesTotal = 50;
    s.cashWithdrawalsTotal = 30;
    s.cashExpectedTotal = 720;
    s.cashCountedTotal = 715;
    s.cashDifferenceTotal = -5;
    s.topProducts = {sampleTopProduct(QStringLiteral("Pizza Grande"), 490),
                     sampleTopProduct(QStringLiteral("Coca-Cola Lata"), 130)};
    return s;
}

// The one courier argument fills both id and name, so std::nullopt makes a delivery with neither.
inline reports::DeliveryCourierReportEntry sampleCourierEntry(double total, double fee, double cost,
                                                              std::optional<QString> courier)
{
    reports::DeliveryCourierReportEntry e;
    e.orderTotal = total;
    e.deliveryFee = fee;
    e.courierCost = cost;
    e.courierId = courier;
    e.courierName = courier;
    return e;
}

// The entries give the report's totals: fees 8 + 6 + 5 = 19 less costs 5 + 5 + 0 = 10 leaves 9.
// The summary is written by hand and must match the entries of its courier: 2 deliveries, fees 14,
// costs 10. The third entry has no courier and therefore no summary.
inline reports::DeliveryCourierReport sampleCourierReport()
{
    reports::DeliveryCourierReport r;
    r.range = reports::DateRange(LocalDateTime::fromParts(2025, 3, 1), LocalDateTime::fromParts(2025, 3, 7, 23, 59));
    r.entries = {sampleCourierEntry(60, 8, 5, QStringLiteral("carlos")), sampleCourierEntry(45.5, 6, 5, QStringLiteral("carlos")),
                 sampleCourierEntry(30, 5, 0, std::nullopt)};
    r.summaries = {{QStringLiteral("carlos"), QStringLiteral("Carlos"), 2, 14, 10}};
    return r;
}

// Cash in two spellings that sum into one line, and a difference still to collect.
inline DeliveryReceiptInput sampleDeliveryReceipt()
{
    DeliveryReceiptInput in;
    in.customerName = QStringLiteral("Ana Souza");
    in.customerPhone = QStringLiteral(" (11) 98888-7777 ");
    in.address = QStringLiteral("Rua das Flores, 123 - Centro");
    // Covers both quantity keys, "qty" and "quantity", and the ready label. The last item has no
    // name and prints as "Item".
    in.items = {QVariantMap{{"name", "Pizza Grande"}, {"qty", 1}},
                QVariantMap{{"name", "Salada"}, {"quantityLabel", "0,35 kg"}}, QVariantMap{{"quantity", 2}}};
    in.orderLabel = QStringLiteral("Ana");
    in.total = 74.5;
    in.orderNumber = 12;
    in.payments = {OrderPayment(QStringLiteral("dinheiro"), 30), OrderPayment(QStringLiteral("cash"), 20)};
    return in;
}

// The numbers in an item are quantity and unit price, so the lines come to 2 x 5.5 = 11 and 1 x 32
// = 32, total 43.
inline Pedido sampleLegacyOrder()
{
    Pedido p;
    p.id = 3;
    p.customer = QStringLiteral("Mesa 2");
    p.date = LocalDateTime::fromParts(2024, 12, 24, 20, 30);
    p.items = {{QStringLiteral("Refrigerante"), 2, 5.5}, {QStringLiteral("Lasanha"), 1, 32}};
    return p;
}

// Sent before: the cokes as 1 (now 2), the salad as 0.5 kg (now 0.35 kg).
inline QList<GenericOrderItem> itemsWithUpdates()
{
    // The indexes rely on the order of sampleItems(): 0 is the coke and 3 the salad. Reordering
    // that list would put the sent amounts on the wrong items.
    QList<GenericOrderItem> items = sampleItems();
    items[0].productionSentQuantity = 1;
    items[3].productionSentQuantity = 0.5;
    return items;
}

inline QList<ReceiptCase> receiptCases()
{
    using B = const ThermalReceiptBuilderService&;
    // Widths 20, 30 and 48 make the same labels wrap at different points or not at all. A new
    // entry also needs its expected text in goldens().
    return {
        {"Order20", [](B b) { return b.buildGenericOrderReceiptBody(sampleItems(), *tableOrder(), sampleCatalog(), 20); }},
        {"Order30", [](B b) { return b.buildGenericOrderReceiptBody(sampleItems(), *tableOrder(), sampleCatalog(), 30); }},
        {"Order48", [](B b) { return b.buildGenericOrderReceiptBody(sampleItems(), *tableOrder(), sampleCatalog(), 48); }},
        {"PaidDeliveryOrder30",
         [](B b) {
             auto order = deliveryOrder();
             order->payments = {OrderPayment(QStringLiteral("credito"), 14.5)};
             return b.buildGenericOrderReceiptBody({item("coke", 1, 6.5)}, *order, sampleCatalog(), 30);
         }},
        {"KitchenTicket30",
         [](B b) {
             return b.buildProductionOrderReceiptBody(ProductionPrintDestination::kitchen, false, itemsWithUpdates(),
                                                      *tableOrder(), sampleCatalog(), QStringLiteral("Cozinha"), 30);
         }},
        {"BeveragesReprint20",
         [](B b) {
             // The blank sector name makes the heading fall back to the destination, and the
             // reprint flag drops the notes about changed quantities although the items carry
             // them.
             return b.buildProductionOrderReceiptBody(ProductionPrintDestination::beverages, true, itemsWithUpdates(),
                                                      *tableOrder(), sampleCatalog(), QStringLiteral(" "), 20);
         }},
        {"CashReport48", [](B b) { return b.buildCashReportBody(sampleCashReport(), 48); }},
        {"CashReport30", [](B b) { return b.buildCashReportBody(sampleCashReport(), 30); }},
        {"DailySummary30", [](B b) { return b.buildDailyBusinessSummaryBody(sampleDailySummary(), 30); }},
        {"CourierReport20", [](B b) { return b.buildDeliveryCourierReportBody(sampleCourierReport(), 20); }},
        {"DeliveryReceipt30", [](B b) { return b.buildDeliveryReceiptBody(sampleDeliveryReceipt(), 30); }},
        {"DeliveryReceiptPaid48",
         [](B b) {
             DeliveryReceiptInput in = sampleDeliveryReceipt();
             in.payments = {OrderPayment(QStringLiteral("pix"), 74.5)};
             return b.buildDeliveryReceiptBody(in, 48);
         }},
        {"DeliveryReceiptUnpaid20",
         [](B b) {
             // One cent counts as nothing paid here: the receipt asks for the full 74.5 and shows
             // no payment block. The blank phone and the missing number each remove their line.
             DeliveryReceiptInput in = sampleDeliveryReceipt();
             in.payments = {OrderPayment(QStringLiteral("pix"), 0.01)};
             in.customerPhone = QStringLiteral("  ");
             in.orderNumber.reset();
             return b.buildDeliveryReceiptBody(in, 20);
         }},
        {"TestPage20", [](B b) { return b.buildPrinterTestBody(LocalDateTime::fromParts(2025, 3, 7, 14, 5), 20); }},
        {"LegacyOrder30", [](B b) { return b.buildLegacyPedidoBody(sampleLegacyOrder(), 30); }},
    };
}

} // namespace mesavo::test
