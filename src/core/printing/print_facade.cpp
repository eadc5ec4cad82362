/*
 * Sends receipts, tickets and reports to the printers along one path: tryBuild lays out the body
 * and turns an exception into an error text, then runLoggedPrint hands the body to the runtime
 * service, records the outcome in the log and answers whether the queue took the job. Production
 * printing walks that path once per sector ticket and then passes the printed items to the sink.
 * The PDF report leaves the path and goes to its own builder. The store and log pointers are
 * dereferenced without a check, so both must be set before a facade is made.
 */
#include "printing/print_facade.h"

#include "models/clock.h"

#include <QDebug>

namespace mesavo {

PrintDependencies PrintDependencies::forProgram()
{
    // Static, so facades made from separate calls share one printer platform and one Bluetooth
    // client.
    static auto printers = std::make_shared<CupsPrinterPlatform>();
    static auto bluetooth = std::make_shared<NullBluetoothPrinterClient>();
    // Filled by position, so the order must match the fields of PrintDependencies. The last field,
    // reportAssetFolder, is left out and stays empty.
    return {&PreferenceStore::instance(), &DatabaseService::instance(), printers, bluetooth, false, PrintJobFollower::program()};
}

// m_deps is declared first in the class, so it is initialised first; the runtime service and the
// printer settings are built from it, not from the moved-from parameter. Declaring it below them
// would make them read it too early.
PrintFacade::PrintFacade(PrintDependencies deps)
    : m_deps(std::move(deps))
    , m_runtime(*m_deps.store, m_deps.printers, m_deps.bluetooth)
    , m_printerSettings(*m_deps.store)
{
}

// Calls build at once, before anything suspends, so the lambdas given to it may capture locals by
// reference. What is not a std::exception passes through.
template <typename Build>
PrintFacade::BuiltBody PrintFacade::tryBuild(Build build)
{
    try {
        return {build(), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

// Lets the log's exceptions out: the callers catch them, because a missing row means something
// different after a printed job than after a failed one.
void PrintFacade::writeRow(const QString& type, const std::optional<QString>& reference, bool printed,
                           const std::optional<QString>& message)
{
    m_deps.log->registrarLogImpressao(type, reference, printed, message);
}

PrintJobSubject PrintFacade::orderSubject(PrintJobSubject::Kind kind, const GenericOrder& order) const
{
    PrintJobSubject subject;
    subject.kind = kind;
    subject.orderId = order.id;
    const PrintFormatter& formatter = m_builder.formatter();
    // Trimmed because a table order with an empty label gives a title that ends in a space.
    const QString title = formatter.genericOrderTitle(order).trimmed();
    if (const auto number = formatter.genericOrderNumberTitle(order))
        subject.orderTitle = title.isEmpty() ? *number : *number + QStringLiteral(" (") + title + u')';
    else
        subject.orderTitle = title;
    return subject;
}

// Ends in one of three ways. Printed: true, even if the row failed. Not printed but logged: false
// at once. No body, or a failed print whose row could not be written: a failed row is tried at the
// end, then the soft disconnect, then false.
QCoro::Task<bool> PrintFacade::runLoggedPrint(BuiltBody built, std::optional<QString> reference, QString type,
                                              std::optional<QString> failureMessage, std::optional<QString> printerId,
                                              PrintJobSubject subject)
{
    QString error = built.error;
    if (built.body) {
        // The body and the printer id are parameters kept in this coroutine's frame, so they stay
        // valid while the print is suspended.
        auto printing = m_runtime.printReceipt(*built.body, printerId);
        const ReceiptPrintAttempt attempt = co_await printing;
        const bool printed = attempt.printed;
        bool written = true;
        try {
            // A failed row takes the caller's message, which is absent for the test page and the
            // legacy order.
            writeRow(type, reference, printed, printed ? std::nullopt : failureMessage);
        } catch (const std::exception& e) {
            // Becomes the message of the second attempt below, since the print itself gave no
            // exception text.
            if (!printed)
                error = QString::fromUtf8(e.what());
            else
                qWarning() << "Print log row not written for a printed job" << type << ":" << e.what();
            written = false;
        }
        if (printed) {
            // The queue took it; whether paper comes out is known only later, in the background.
            if (attempt.jobId > 0 && m_deps.follower && m_deps.printers->followsJobs())
                m_deps.follower->follow({attempt.printerId, attempt.jobId, type, reference,
                                         failureMessage.value_or(QString()), std::move(subject)},
                                        m_deps.printers, m_deps.log);
            co_return true;
        }
        // The failed row is already there; going on would write a second one for the same job.
        if (written)
            co_return false;
    }
    // Here error holds either the text from building the body or the text from the log's first
    // refusal.
    try {
        writeRow(type, reference, false, error);
    } catch (const std::exception& e) {
        // The caller still learns that nothing printed; the flag is all it acts on.
        qWarning() << "Print log row not written for a failed job" << type << ":" << e.what();
    }
    auto disconnecting = m_runtime.disconnectSoft();
    co_await disconnecting;
    co_return false;
}

// The arguments are references that may be gone after a suspension, so the body, the reference and
// the subject are all made from them before the co_await.
QCoro::Task<bool> PrintFacade::printGenericOrderDetailed(const QList<GenericOrderItem>& items, const GenericOrder& order,
                                                         const QList<Product>& catalog,
                                                         std::optional<QString> logReference)
{
    BuiltBody built = tryBuild([&] {
        const int width = m_runtime.getPaperWidth();
        return m_builder.buildGenericOrderReceiptBody(items, order, catalog, width);
    });
    const QString reference = logReference.value_or(order.id);
    auto job = runLoggedPrint(std::move(built), reference, QStringLiteral("pedido_detalhado"),
                              QStringLiteral("Falha ao imprimir cupom detalhado."), std::nullopt,
                              orderSubject(PrintJobSubject::Kind::detailedReceipt, order));
    co_return co_await job;
}

QCoro::Task<ProductionPrintResult> PrintFacade::printProductionOrderTickets(ProductionPrintRequest request)
{
    const QList<ProductionPrintSectorGroup> tickets = ProductionPrintRouter::selectTickets(
        request.mode,
        ProductionPrintRouter::buildPlan(request.categories, request.items, request.catalog, request.sectors,
                                         request.pendingOnly),
        request.sectorId);
    // The count is set before the early return, so a plan without tickets reports 0 tickets and no
    // outcomes, and nothing is logged.
    ProductionPrintResult result;
    result.ticketCount = int(tickets.size());
    if (tickets.isEmpty())
        co_return result;

    // As stored: a ticket whose printer is absent or gone prints where a receipt does (imprimirCupom).
    ProductionPrinterSettings settings;
    // Unreadable settings do not stop the tickets: the default-constructed settings are used
    // instead.
    try {
        settings = m_printerSettings.load();
    } catch (const std::exception& e) {
        qWarning() << "Production printer settings unavailable:" << e.what();
    }
    // The order may be null. Its id is then empty, and the check inside the build below turns
    // every ticket into a logged failure instead of a null dereference.
    const QString orderId = request.order ? request.order->id : QString();
    const QString baseReference = request.logReference.value_or(orderId);
    for (const ProductionPrintSectorGroup& ticket : tickets) {
        // The default printer, unless the sector has one of its own: with default P1 and the bar
        // set to P2, the bar's ticket goes to P2 and a sector without an entry to P1. The complete
        // ticket skips the lookup.
        std::optional<QString> printerId = settings.defaultPrinterId;
        if (ticket.sectorId != kCompleteTicketSectorId)
            if (const auto own = settings.sectorPrinterIds.find(ticket.sectorId))
                printerId = *own;
        BuiltBody built = tryBuild([&] {
            const int width = m_runtime.getPaperWidth();
            if (!request.order)
                throw std::invalid_argument("No order to print");
            return m_builder.buildProductionOrderReceiptBody(ProductionPrintRouter::destinationForSector(ticket.sectorId),
                                                             request.isReprint, ticket.items, *request.order,
                                                             request.catalog, ticket.sectorName, width);
        });
        // For base reference 42, sector Bar and no printer id this gives
        // "42|setor=Bar|impressora=padrao", so the rows of one order can be told apart.
        const QString reference = baseReference + QStringLiteral("|setor=") + ticket.sectorName
            + QStringLiteral("|impressora=") + printerId.value_or(QStringLiteral("padrao"));
        PrintJobSubject subject;
        if (request.order)
            subject = orderSubject(PrintJobSubject::Kind::productionTicket, *request.order);
        subject.sectorId = ticket.sectorId;
        subject.sectorName = ticket.sectorName;
        auto job = runLoggedPrint(std::move(built), reference, QStringLiteral("pedido_producao_") + ticket.sectorId,
                                  QStringLiteral("Falha ao imprimir via de ") + ticket.sectorName + u'.', printerId,
                                  std::move(subject));
        // Tickets go out one after the other, and a failed one does not stop those that follow.
        const bool printed = co_await job;
        // Failed tickets are kept too, with their items, so the caller can see what is still to be
        // printed.
        result.outcomes.append({ticket.sectorName, printed, ticket.items});
        if (printed)
            ++result.printedCount;
    }
    const QList<GenericOrderItem> printedItems = result.printedItems();
    // A reprint repeats items that were sent before, so it marks nothing.
    if (request.sentSink && !request.isReprint && !printedItems.isEmpty()) {
        // The tickets are already with the queue, so a failure to mark them is logged and the
        // result stays as it is.
        try {
            request.sentSink->markProductionItemsSent(orderId, printedItems);
        } catch (const std::exception& e) {
            qWarning() << "Marking printed production items failed:" << e.what();
        }
    }
    co_return result;
}

QCoro::Task<bool> PrintFacade::printDeliveryReceipt(DeliveryReceiptInput input)
{
    const QString type = QStringLiteral("delivery_receipt");
    // An empty receipt counts as a failed job: it gets its row, but no body is built and the
    // printer is not contacted.
    if (input.items.isEmpty()) {
        try {
            writeRow(type, input.orderLabel, false, QStringLiteral("Nenhum item para imprimir."));
        } catch (const std::exception& e) {
            qWarning() << "Print log row not written for a failed job" << type << ":" << e.what();
        }
        co_return false;
    }
    BuiltBody built = tryBuild([&] {
        const int width = m_runtime.getPaperWidth();
        return m_builder.buildDeliveryReceiptBody(input, width);
    });
    if (!built.body)
        qDebug().noquote() << "[PrintService] Erro ao imprimir comprovante de entrega: " + built.error;
    auto job = runLoggedPrint(std::move(built), input.orderLabel, type,
                              QStringLiteral("Falha ao imprimir comprovante de entrega."));
    co_return co_await job;
}

QCoro::Task<bool> PrintFacade::imprimirRelatorioCaixa(CashReportInput input)
{
    BuiltBody built = tryBuild([&] {
        const int width = m_runtime.getPaperWidth();
        return m_builder.buildCashReportBody(input, width);
    });
    // The fixed message is for a failed print; a body that could not be built is logged with its
    // own error text.
    auto job = runLoggedPrint(std::move(built), input.sessionId, QStringLiteral("relatorio_caixa"),
                              QStringLiteral("Falha ao imprimir relatorio de caixa."));
    co_return co_await job;
}

QCoro::Task<bool> PrintFacade::imprimirResumoDiarioGerencial(reports::DailyBusinessSummary summary)
{
    BuiltBody built = tryBuild([&] {
        const int width = m_runtime.getPaperWidth();
        return m_builder.buildDailyBusinessSummaryBody(summary, width);
    });
    // The row is found again by the day the summary covers.
    auto job = runLoggedPrint(std::move(built), summary.date.toIsoString(), QStringLiteral("resumo_diario_gerencial"),
                              QStringLiteral("Falha ao imprimir resumo diario gerencial."));
    co_return co_await job;
}

QCoro::Task<bool> PrintFacade::imprimirRelatorioMotoboys(reports::DeliveryCourierReport report)
{
    BuiltBody built = tryBuild([&] {
        const int width = m_runtime.getPaperWidth();
        return m_builder.buildDeliveryCourierReportBody(report, width);
    });
    // The reference holds the start of the range alone, so a week and a month that begin on the
    // same day share it.
    auto job = runLoggedPrint(std::move(built), report.range.start.toIsoString(), QStringLiteral("entregas_motoboy"),
                              QStringLiteral("Falha ao imprimir relatorio de motoboys."));
    co_return co_await job;
}

QCoro::Task<bool> PrintFacade::imprimirTeste(std::optional<QString> printerId)
{
    const QString type = QStringLiteral("teste");
    const QString reference = QStringLiteral("printer_test");
    // The flag is tested first, so a desktop set up without pairing does not try to connect at
    // all.
    if (m_deps.requiresPairedPrinter && !m_runtime.ensureConnected()) {
        try {
            writeRow(type, reference, false, QStringLiteral("Nao foi possivel conectar a impressora."));
        } catch (const std::exception& e) {
            qWarning() << "Print log row not written for a failed job" << type << ":" << e.what();
        }
        co_return false;
    }
    BuiltBody built = tryBuild([&] {
        const int width = m_runtime.getPaperWidth();
        return m_builder.buildPrinterTestBody(Clock::now(), width);
    });
    // No failure message is given, so a test page that fails to print leaves a row without one.
    auto job = runLoggedPrint(std::move(built), reference, type, std::nullopt, std::move(printerId));
    co_return co_await job;
}

QCoro::Task<bool> PrintFacade::imprimirPedido(Pedido pedido)
{
    BuiltBody built = tryBuild([&] {
        const int width = m_runtime.getPaperWidth();
        return m_builder.buildLegacyPedidoBody(pedido, width);
    });
    // An order without an id is logged without a reference, not with a zero.
    const std::optional<QString> reference = pedido.id ? std::optional<QString>(QString::number(*pedido.id)) : std::nullopt;
    auto job = runLoggedPrint(std::move(built), reference, QStringLiteral("pedido"), std::nullopt);
    co_return co_await job;
}

QCoro::Task<QByteArray> PrintFacade::buildPdfReport(PdfCashReportInput input)
{
    // The builder lives in this coroutine's frame, and awaiting the task here keeps it alive until
    // the worker is done. Returning the task directly would destroy the builder while the task
    // still uses it.
    const PdfCashReportBuilderService builder(*m_deps.store, m_deps.reportAssetFolder);
    auto task = builder.buildPdfReport(std::move(input));
    co_return co_await task;
}

} // namespace mesavo
