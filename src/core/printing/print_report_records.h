#pragma once

#include "models/cash_session.h"
#include "models/local_date_time.h"
#include "models/order_payment.h"
#include "models/ordered_map.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace mesavo {

// One day's management summary as the report engine fills it; the thermal summary reads these fields.
struct DailyBusinessSummary {
    struct TopProduct {
        QString name;
        double revenue = 0;
    };
    LocalDateTime date;
    bool isPartial = false; // the day is not over
    double sales = 0;
    double received = 0;
    double pending = 0;
    double averageTicket = 0;
    int ordersCreated = 0;
    int ordersClosed = 0;
    int ordersPending = 0;
    OrderedMap<QString, double> totalsByPaymentMethod; // in the summary's order
    double openingCash = 0;
    double supplies = 0;
    double withdrawals = 0;
    double expectedCash = 0;
    double countedCash = 0;
    double cashDifference = 0;
    QList<TopProduct> topProducts;
};

// The deliveries of a period, with one summary per courier in the report's order.
struct DeliveryCourierReport {
    struct Entry {
        double orderTotal = 0;
        double deliveryFee = 0;
        double courierCost = 0;
        bool hasCourier = false;
    };
    struct CourierSummary {
        QString courierName;
        int deliveries = 0;
        double deliveryFees = 0;
        double costs = 0;
    };
    LocalDateTime periodStart;
    LocalDateTime periodEnd;
    QList<Entry> entries;
    QList<CourierSummary> couriers;
};

// What the thermal cash report of a session prints.
struct CashReportInput {
    std::optional<double> countedClosingAmount;
    std::optional<QString> closingNote;
    std::optional<double> initialAmount; // none: no conference block
    QList<CashMovement> movements;
    OrderedMap<QString, double> totalsByPaymentMethod; // method name → amount
    double cashReceived = 0;
    double totalSold = 0;
    double pendingAmount = 0;
    double totalReceived = 0;
    QString sessionId;
    // Keys "name", "quantityLabel" or "quantity", "total".
    QList<QVariantMap> soldItems;
};

// What the PDF cash-closing report of a session is made from.
struct PdfCashReportInput {
    std::optional<double> countedClosingAmount;
    std::optional<QString> closingNote;
    // One map per order: "id", "orderNumber", "type", "label", "createdAt", "items", "itemsTotal",
    // "serviceFeePercent", "serviceFeeValue", "deliveryFee", "discountValue", "grandTotal", "receivedTotal",
    // "receivableTotal", "payments".
    QList<QVariantMap> detailedOrders;
    std::optional<double> initialAmount;
    QList<CashMovement> movements;
    double cashReceived = 0;
    double totalSold = 0;
    double totalPending = 0;
    double totalReceived = 0;
    OrderedMap<QString, double> totalsByPaymentMethod;
    QString sessionLabel;
    // Keys "productId", "name", "quantity", "quantityLabel", "total", "saleMode".
    QList<QVariantMap> soldItems;
};

// What the delivery receipt that goes with the courier prints.
struct DeliveryReceiptInput {
    QString customerName;
    std::optional<QString> customerPhone;
    QString address;
    // Keys "quantityLabel", "qty" or "quantity", "name".
    QList<QVariantMap> items;
    QString orderLabel;
    double total = 0;
    std::optional<int> orderNumber;
    QList<OrderPayment> payments;
};

} // namespace mesavo
