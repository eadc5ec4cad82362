#pragma once

#include "printing/print_facade.h"
#include "printing/printer_settings_rules.h"

#include <QFrame>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QComboBox;

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::ui {

struct PrinterSectionDeps {
    // What the printer list and the test pages go through; empty: the program's.
    std::function<PrintDependencies()> printing;
    // Opens the print log page; empty: pushes the log screen over the work area.
    std::function<void(QWidget* from)> openLogs;
    // Opens the desktop's printer settings, answering whether anything opened; empty:
    // openSystemPrinterSettings.
    std::function<QCoro::Task<bool>()> openPrinterSettings;
};

// The printing section of the settings. Both variants choose the one receipt printer among the system's
// queues ("desktop_windows_printer_url_v1": receipts, reports and tickets without a printer of their own
// print there). The desktop variant stores a choice at once, sends a test page to it and opens the system's
// printer settings; the thermal variant picks a model and a queue, stores the queue with "Salvar padrão"
// and runs the print service's logged test page on it. Both edit the receipt settings, stored only when
// saved.
class PrinterSection : public QFrame {
    Q_OBJECT
public:
    PrinterSection(bool desktop, const AppLocalizations& l10n, PreferenceStore& store, PrinterSectionDeps deps = {},
                   QWidget* parent = nullptr);

    // Side by side from this width on.
    static constexpr int kWideBreakpoint = 960;

    bool isDesktop() const { return m_desktop; }
    bool loadingPrinters() const { return m_loadingPrinters; }
    bool testing() const { return m_testingPrinter || m_testing; }
    bool saving() const { return m_saving; }
    bool openingSettings() const { return m_openingSettings; }
    const QList<SystemPrinter>& printers() const { return m_printers; }
    const std::optional<SystemPrinter>& selectedPrinter() const { return m_selectedPrinter; }
    const PrinterModel& model() const { return *m_model; }
    const ReceiptSettings& receipt() const { return m_receipt; }

    // Lists the system's queues and selects the stored receipt printer when listed (else the default, else
    // the first); a refresh does the same, so what is shown is what prints.
    QCoro::Task<> loadDesktopPrinters();
    QCoro::Task<> testDesktopPrinter();
    QCoro::Task<> testPrint();
    QCoro::Task<> openPrinterSettings();
    void save();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> loadDesktop();
    QCoro::Task<> loadThermal();
    void pickDesktopPrinter(int index);
    void pickThermalPrinter(int index);
    void savePrinter();
    QComboBox* printerChoice(QWidget* parent);
    PrintDependencies printing() const;
    void render();
    QWidget* desktopPrinterCard(QWidget* parent);
    QWidget* receiptCard(QWidget* parent);
    QWidget* thermalPrinterCard(QWidget* parent);
    QWidget* widthCard(QWidget* parent);
    void placeCards();

    bool m_desktop;
    const AppLocalizations& m_l10n;
    PreferenceStore& m_store;
    PrinterSectionDeps m_deps;

    QList<SystemPrinter> m_printers;
    std::optional<SystemPrinter> m_selectedPrinter;
    bool m_loadingPrinters = false;
    bool m_testingPrinter = false;
    bool m_saving = false;
    bool m_openingSettings = false;
    ReceiptSettings m_receipt;

    bool m_testing = false;
    const PrinterModel* m_model;

    QWidget* m_content = nullptr;
    QBoxLayout* m_cards = nullptr;
};

} // namespace mesavo::ui
