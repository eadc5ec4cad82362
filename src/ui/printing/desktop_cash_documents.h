#pragma once

#include "printing/print_facade.h"
#include "shell/ports/desktop_ports.h"

#include <functional>
#include <memory>

namespace mesavo {
class PreferenceStore;
class ShareHandOff;
} // namespace mesavo

namespace mesavo::ui {

// The cash screens' documents on the program's services: the closing report from the print service, the
// sessions report from the report exports, and PDFs saved through the share layer where the user picks.
class DesktopCashDocuments final : public CashDocumentsPort {
public:
    // printing: what the report's print service is made with; empty: the program's.
    DesktopCashDocuments(std::shared_ptr<ShareHandOff> share, PreferenceStore& store,
                         std::function<PrintDependencies()> printing = {});

    QCoro::Task<QByteArray> closingReportPdf(PdfCashReportInput input) override;
    QCoro::Task<DocumentOutcome> exportSessionsPdf(QWidget* parent, QList<std::shared_ptr<CashSession>> sessions,
                                                   QList<GenericOrderPtr> orders, OrderItemsById items) override;
    QCoro::Task<DocumentOutcome> sharePdf(QWidget* parent, QByteArray bytes, QString fileName) override;

private:
    std::shared_ptr<ShareHandOff> m_share;
    PreferenceStore& m_store;
    std::function<PrintDependencies()> m_printing;
};

} // namespace mesavo::ui
