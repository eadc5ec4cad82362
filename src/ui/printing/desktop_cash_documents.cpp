/*
 * Produces the cash screens' PDFs: it renders the closing report to bytes, exports the sessions
 * report, and hands finished bytes to the share layer for saving. Each method is a coroutine that
 * keeps its service, exporter or share pointer in its own frame until the awaited task ends. Both
 * saving methods reduce the result to saved or dismissed, while exceptions pass on to the caller.
 */
#include "printing/desktop_cash_documents.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "printing/print_service.h"
#include "reports/export/export_service.h"
#include "share/share_hand_off.h"
#include "state/store/preference_store.h"

namespace mesavo::ui {

// The store is kept by reference, so it must outlive this object; the share layer is co-owned.
DesktopCashDocuments::DesktopCashDocuments(std::shared_ptr<ShareHandOff> share, PreferenceStore& store,
                                           std::function<PrintDependencies()> printing)
    : m_share(std::move(share)), m_store(store), m_printing(std::move(printing))
{
}

QCoro::Task<QByteArray> DesktopCashDocuments::closingReportPdf(PdfCashReportInput input)
{
    // The factory is asked again for each report, so a changed printing setup is picked up by the
    // next one.
    PrintService service(m_printing ? m_printing() : PrintDependencies::forProgram());
    auto task = service.buildPdfReport(std::move(input));
    co_return co_await std::move(task);
}

QCoro::Task<DocumentOutcome> DesktopCashDocuments::exportSessionsPdf(QWidget*, QList<std::shared_ptr<CashSession>> sessions,
                                                                     QList<GenericOrderPtr> orders, OrderItemsById items)
{
    // The exporter reads the sessions and orders before it first waits; its hand-off outlives it here.
    const std::shared_ptr<ShareHandOff> share = m_share;
    reports::ExportService exporter(*share, m_store);
    auto task = exporter.exportCashSessionsPdf(sessions, orders, items);
    co_await std::move(task);
    co_return exporter.savedFile() ? DocumentOutcome::saved : DocumentOutcome::dismissed;
}

QCoro::Task<DocumentOutcome> DesktopCashDocuments::sharePdf(QWidget*, QByteArray bytes, QString fileName)
{
    // The frame's own copy keeps the share layer alive if this object goes away during the save.
    const std::shared_ptr<ShareHandOff> share = m_share;
    ShareSaveRequest request;
    request.files.append(SharedFile{std::move(fileName), QStringLiteral("application/pdf"), std::move(bytes)});
    request.subject = lookupInterfaceAppLocalizations()->savePdf();
    auto task = share->saveFiles(std::move(request));
    const ShareSaveResult result = co_await std::move(task);
    co_return result.saved ? DocumentOutcome::saved : DocumentOutcome::dismissed;
}

} // namespace mesavo::ui
