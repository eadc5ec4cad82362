/*
 * Turns orders, cash input and ready-made report records into plain text, one build method per
 * kind of printout. Each build method is const, takes its data and the receipt width as arguments
 * and returns the body as a new string, so no layout state passes from one call to the next. The
 * private writers append to a string the caller passes in. The formatter is the only state shared
 * between them.
 */
#pragma once

#include "models/category.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/legacy_records.h"
#include "models/product.h"
#include "printing/print_formatter.h"
#include "printing/print_report_records.h"

#include <QList>
#include <QString>

namespace mesavo {

// Lays out the plain-text bodies of every printout for a receipt width. Times printed as "now" come from
// the injectable clock.
class ThermalReceiptBuilderService {
public:
    ThermalReceiptBuilderService() = default;
    // Takes the formatter by value and moves it in, so the service owns its copy.
    explicit ThermalReceiptBuilderService(PrintFormatter formatter) : m_fmt(std::move(formatter)) {}

    // The reference points into this service and must not outlive it.
    const PrintFormatter& formatter() const { return m_fmt; }

    QString buildGenericOrderReceiptBody(const QList<GenericOrderItem>& items, const GenericOrder& order,
                                         const QList<Product>& catalog, int width) const;
    QString buildProductionOrderReceiptBody(ProductionPrintDestination destination, bool isReprint,
                                            const QList<GenericOrderItem>& items, const GenericOrder& order,
                                            const QList<Product>& catalog, const QString& sectorName,
                                            int width) const;
    QString buildCashReportBody(const CashReportInput& input, int width) const;
    QString buildDailyBusinessSummaryBody(const reports::DailyBusinessSummary& summary, int width) const;
    QString buildDeliveryCourierReportBody(const reports::DeliveryCourierReport& report, int width) const;
    QString buildDeliveryReceiptBody(const DeliveryReceiptInput& input, int width) const;
    QString buildPrinterTestBody(const LocalDateTime& moment, int width) const;
    QString buildLegacyPedidoBody(const Pedido& pedido, int width) const;

    // A sent quantity as the update line shows it: "2x" for units, "0,5 kg" for weighed lines.
    static QString productionQuantityLabel(const GenericOrderItem& item, double quantity);

private:
    // Appends to out and returns nothing, so call order decides where the details land in the
    // body.
    void writeItemDetails(QString& out, const GenericOrderItem& item, const QHash<QString, QString>& names) const;
    void writeDeliveryChargeSummary(QString& out, const QList<OrderPayment>& payments, int width,
                                    double total) const;

    // Set at construction; the members declared here offer only const access to it.
    PrintFormatter m_fmt;
};

} // namespace mesavo
