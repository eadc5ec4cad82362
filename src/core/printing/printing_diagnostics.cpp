/*
 * Answers questions about this desktop's printing: the last error, the last log entry for a given
 * outcome, and the printer a receipt would go to now. Each read asks m_deps again and holds the
 * result in its own frame, so the log, store and printer ports it carries outlast the co_await.
 * Log entries leave as maps.
 */
#include "printing/printing_diagnostics.h"

#include "printing/print_runtime_service.h"

namespace mesavo {

PrintingDiagnostics::PrintingDiagnostics(std::function<PrintDependencies()> deps) : m_deps(std::move(deps)) {}

QCoro::Task<std::optional<QVariantMap>> PrintingDiagnostics::obterUltimoErroImpressao()
{
    const PrintDependencies deps = m_deps();
    auto read = deps.log->obterUltimoErroImpressaoAsync();
    const std::optional<PrintLogEntry> entry = co_await std::move(read);
    co_return entry ? std::optional<QVariantMap>(entry->toMap()) : std::nullopt;
}

QCoro::Task<std::optional<QVariantMap>> PrintingDiagnostics::obterUltimoLogImpressao(bool success)
{
    const PrintDependencies deps = m_deps();
    auto read = deps.log->obterUltimoLogImpressaoAsync(success);
    const std::optional<PrintLogEntry> entry = co_await std::move(read);
    co_return entry ? std::optional<QVariantMap>(entry->toMap()) : std::nullopt;
}

QCoro::Task<std::optional<QString>> PrintingDiagnostics::printerInUse()
{
    const PrintDependencies deps = m_deps();
    PrintRuntimeService runtime(*deps.store, deps.printers, deps.bluetooth);
    const std::optional<QString> receiptPrinter = runtime.receiptPrinterId();
    auto listing = runtime.availablePrinters(); // throws PrinterListError
    const QList<SystemPrinter> printers = co_await std::move(listing);
    // The same choice a receipt's job makes.
    const SystemPrinter* chosen = choosePrinter(printers, receiptPrinter);
    // No usable printer gives nullopt, which is an answer; a failed listing throws instead, so
    // callers can tell the two apart.
    co_return chosen ? std::optional<QString>(chosen->id) : std::nullopt;
}

} // namespace mesavo
