#pragma once

#include "models/cash_session.h"
#include "models/local_date_time.h"
#include "models/order_payment.h"
#include "models/ordered_map.h"
#include "reports/daily_business_summary.h"
#include "reports/delivery_courier_report.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace mesavo {

// What the thermal cash report of a session prints.
struct CashReportInput {
    std::optional<double> countedClosingAmount;
    // The closing amount is an old closing's total of all methods (CashSession::readsAsOldClosing).
    bool oldClosing = false;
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
// The paper the PDF cash report is laid out on.
enum class PdfPageFormat { a4, letter };

struct PdfCashReportInput {
    std::optional<double> countedClosingAmount;
    // The closing amount is an old closing's total of all methods (CashSession::readsAsOldClosing).
    bool oldClosing = false;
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
    PdfPageFormat pageFormat = PdfPageFormat::a4;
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
