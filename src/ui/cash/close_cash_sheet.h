#pragma once

#include "cash/cash_pdf_print.h"
#include "cash/close_cash_figures.h"
#include "kit/rounded_dialog.h"
#include "models/change_notifier.h"
#include "shell/ports/desktop_ports.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QPrinter;

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// Closes the open cash session: the session's figures from the state (or the opener's lists while the state
// holds no order), the orders that block the closing with their correction, the count against the expected
// cash, the reports and the closing. Accepted when the session closed; rejected when cancelled or refused.
class CloseCashSheet : public RoundedDialog {
    Q_OBJECT
public:
    struct Args {
        QString sessionId;
        double fallbackCashAmount = 0;
        QList<GenericOrderPtr> initialOrders;
        OrderItemsById initialItems;
        OrderedMap<QString, double> precomputedPayments;
        double precomputedSessionTotal = 0;
    };
    static constexpr int kReloadDelayMs = 120;

    CloseCashSheet(AppState& state, const AppLocalizations& l10n, DesktopServices services, Args args,
                   QWidget* parent);
    ~CloseCashSheet() override;

    const CloseCashFigures& figures() const { return m_figures; }
    bool isBusy() const { return m_busy; }
    int loadCount() const { return m_loads; }
    double expectedCash() const;
    std::optional<double> countedCash() const;

    // The report actions and the correction, also reached from the sheet's buttons.
    QCoro::Task<> printThermal();
    QCoro::Task<> printPdf();
    QCoro::Task<> previewPdf();
    QCoro::Task<> correctOrder(QString orderId);
    QCoro::Task<> closeSession();
    void scheduleReload();

    // Where the PDF print sends the bytes once a printer (or "Print to File") is picked; none when the dialog
    // was cancelled. Tests replace the dialog.
    using PrinterPicker = std::function<QCoro::Task<std::optional<PdfPrintTarget>>(QWidget*)>;
    void setPrinterPicker(PrinterPicker picker) { m_pickPrinter = std::move(picker); }

private:
    void load();
    QCoro::Task<QByteArray> buildPdf(PdfPageFormat format = PdfPageFormat::a4);
    // None when the printer dialog was cancelled.
    QCoro::Task<std::optional<bool>> sendToPickedPrinter(QByteArray pdf);
    QCoro::Task<> printPdfBytes(QByteArray pdf);
    void setBusy(bool busy);
    void rebuildCards();
    void refreshConference();
    void showPrintOptions();
    QWidget* buildReviewCards(QWidget* parent);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    DesktopServices m_services;
    Args m_args;
    std::shared_ptr<CashSession> m_session;
    CloseCashFigures m_figures;
    ChangeNotifier::ListenerId m_listener = 0;
    QTimer* m_reloadTimer;
    bool m_busy = false;
    bool m_pendingReload = false;
    bool m_countedInitialised = false;
    int m_loads = 0;
    PrinterPicker m_pickPrinter;

    QProgressBar* m_progress;
    QLabel* m_empty;
    QLabel* m_expected;
    QLabel* m_difference;
    QLabel* m_status;
    QLineEdit* m_counted;
    QPlainTextEdit* m_note;
    QVBoxLayout* m_cardsHost;
    QWidget* m_cards = nullptr;
    QLabel* m_error;
    QPushButton* m_report;
    QPushButton* m_confirm;
};

// Shows the sheet over the parent; true when the session was closed.
QCoro::Task<bool> showCloseCashSheet(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                                     CloseCashSheet::Args args, QWidget* parent);

// Where a print dialog's printer sends a PDF: the file it names when "Print to File" was picked (its printer
// name is then empty), else its queue.
PdfPrintTarget pdfPrintTargetOf(const QPrinter& printer);

} // namespace mesavo::ui
