#pragma once

#include "models/order_enums.h"
#include "printing/printer_platform.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace mesavo {
class PreferenceBatch;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::setup {

// The wizard's own preference keys beside the state's.
namespace wizardkeys {
inline const QString storeName = QStringLiteral("loja_nome");
inline const QString storePhone = QStringLiteral("loja_fone");
inline const QString storeAddress = QStringLiteral("loja_end1");
// The one receipt printer, a system queue; the settings' printer section reads and writes it too.
inline const QString receiptPrinter = QStringLiteral("desktop_windows_printer_url_v1");
inline const QString receiptWidth = QStringLiteral("cupom_largura");
inline const QString serverPort = QStringLiteral("garcom_server_port");
} // namespace wizardkeys

inline constexpr int kDefaultReceiptWidth = 30;
inline constexpr int kDefaultServerPort = 43210;
inline const QString kDefaultStoreName = QStringLiteral("MESAVO");

// What the wizard's fields read from the store when it opens.
struct WizardStoredTexts {
    QString storeName;
    QString storePhone;
    QString storeAddress;
    QString receiptWidth;
    QString serverPort;
};
// Throws PreferenceError when the store cannot be read.
WizardStoredTexts readWizardTexts(const PreferenceStore& store);

// What the fields hold when the wizard saves.
struct WizardFieldTexts {
    QString storeName;
    QString storePhone;
    QString storeAddress;
    std::optional<QString> receiptPrinter; // none: the stored one stays as it is
    QString receiptWidth;
    QString serverPort;
};
// The keys, all in one batch; the receipt printer only when one was chosen.
void addWizardPreferences(PreferenceBatch& batch, const WizardFieldTexts& fields);

QString storeNameToSave(const QString& text);
// A whole number from 1 to 200, else 30: printing lays out a line of that many characters.
int receiptWidthToSave(const QString& text);
// A whole number, else 43210.
int serverPortToSave(const QString& text);

// A percent as typed: a comma or a point separates decimals; anything else is 0.
double parsePercent(const QString& text);
// The shortest decimal form: 12.5, 10, 0.25; empty for 0 when emptyForZero.
QString formatPercent(double percent, bool emptyForZero = false);

// The per-type percents of the fee step.
struct PerTypeTexts {
    QString table;
    QString counter;
    QString delivery;
};
PerTypeTexts perTypeTexts(const QHash<GenericOrderType, double>& byType);

// What the fee step hands to the state: only the selected mode's values replace the stored ones.
struct ServiceFeeUpdate {
    std::optional<QHash<GenericOrderType, double>> byType;
    std::optional<double> globalPercent;
    ServiceFeeMode mode = ServiceFeeMode::none;
};
ServiceFeeUpdate serviceFeeUpdate(ServiceFeeMode mode, double globalPercent, const PerTypeTexts& perType);

// The retention label without its number: "Pedidos fechados visíveis por {1} h" cut before the hours.
QString retentionLabel(const QString& formatted, int hours);

// One printer scan's outcome.
enum class ScanMessage { none, noPrinterInstalled, fetchFailed };
struct PrinterScanOutcome {
    QList<SystemPrinter> printers;
    ScanMessage message = ScanMessage::none;
};
// The system's queues as the printer step lists them (the default first, then by name); none listed is a
// failed scan.
PrinterScanOutcome printerScanOutcome(const std::optional<QList<SystemPrinter>>& listed);

// A printer row: its name, else its queue; the second line the queue when the name differs from it.
QString printerTitle(const SystemPrinter& printer);
std::optional<QString> printerSubtitle(const SystemPrinter& printer);

} // namespace mesavo::setup
