#pragma once

#include "printing/bluetooth_printer_client.h"
#include "printing/print_facade.h"
#include "printing/printer_settings_rules.h"

#include <QFrame>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::ui {

struct PrinterSectionDeps {
    // What the printer list, the test pages and the device list go through; empty: the program's.
    std::function<PrintDependencies()> printing;
    std::shared_ptr<PrinterPermissionService> permissions;
    // Opens the print log page; empty: pushes the log screen over the work area.
    std::function<void(QWidget* from)> openLogs;
};

// The printing section of the settings. The desktop variant picks the system printer, sends a test page to
// it and opens the print system's own page; the thermal variant picks a model and a paired device and runs
// the print service's test. Both edit the receipt settings, stored only when saved.
class PrinterSection : public QFrame {
    Q_OBJECT
public:
    PrinterSection(bool desktop, const AppLocalizations& l10n, PreferenceStore& store, PrinterSectionDeps deps = {},
                   QWidget* parent = nullptr);

    // The print system's administration page, opened by "Abrir configuracoes do Windows".
    static inline const QString kPrintSystemPage = QStringLiteral("http://localhost:631/printers/");
    // Side by side from this width on.
    static constexpr int kWideBreakpoint = 960;

    bool isDesktop() const { return m_desktop; }
    bool loadingPrinters() const { return m_loadingPrinters; }
    bool testing() const { return m_testingPrinter || m_testing; }
    bool scanning() const { return m_scanning; }
    bool saving() const { return m_saving; }
    const QList<SystemPrinter>& printers() const { return m_printers; }
    const std::optional<SystemPrinter>& selectedPrinter() const { return m_selectedPrinter; }
    const QList<BluetoothDevice>& devices() const { return m_devices; }
    const std::optional<BluetoothDevice>& selectedDevice() const { return m_selectedDevice; }
    const PrinterModel& model() const { return *m_model; }
    const ReceiptSettings& receipt() const { return m_receipt; }

    QCoro::Task<> loadDesktopPrinters(std::optional<QString> savedUrl = std::nullopt);
    QCoro::Task<> testDesktopPrinter();
    QCoro::Task<> scanDevices(bool showFeedback = true);
    QCoro::Task<> testPrint();
    void save();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> loadDesktop();
    QCoro::Task<> loadThermal();
    void pickDesktopPrinter(int index);
    void savePrinter();
    PrintDependencies printing() const;
    void render();
    QWidget* desktopPrinterCard(QWidget* parent);
    QWidget* receiptCard(QWidget* parent);
    QWidget* thermalDeviceCard(QWidget* parent);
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
    ReceiptSettings m_receipt;

    QList<BluetoothDevice> m_devices;
    std::optional<BluetoothDevice> m_selectedDevice;
    bool m_scanning = false;
    bool m_testing = false;
    std::optional<QString> m_scanMessage;
    bool m_bluetoothOff = false;
    const PrinterModel* m_model;

    QWidget* m_content = nullptr;
    QBoxLayout* m_cards = nullptr;
};

} // namespace mesavo::ui
