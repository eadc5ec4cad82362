#pragma once

#include "printing/printer_platform.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;
class PreferenceStore;

// A thermal printer model of the settings: its code page, international set and accent rule.
struct PrinterModel {
    QString id;
    QString name;
    QString description;
    int codePage = -1;
    int internationalSet = 12;
    bool normalizeAccents = true;
    QString icon;

    QString displayName(const AppLocalizations& l10n) const;
    QString displayDescription(const AppLocalizations& l10n) const;
};

// The five models, universal first.
const QList<PrinterModel>& printerModels();
// The first model whose three values match, else the universal one (a stored custom choice loads as
// universal: it carries the same values).
const PrinterModel& printerModelFor(int codePage, int internationalSet, bool normalizeAccents);

enum class PaperWidthClass { narrow58, standard80, wide80 };
// Up to 28 narrow, 29 to 35 standard, above 35 wide.
PaperWidthClass paperWidthClass(int width);
QString paperWidthClassText(PaperWidthClass c, const AppLocalizations& l10n);

// The system's printers for the desktop list: the default first, then by display name (code units).
QList<SystemPrinter> sortedDesktopPrinters(QList<SystemPrinter> printers);
// The stored printer when listed, else the default, else the first; none for an empty list.
std::optional<SystemPrinter> chooseDesktopPrinter(const QList<SystemPrinter>& sorted, const std::optional<QString>& savedId);

// The receipt settings both printer variants edit.
struct ReceiptSettings {
    bool legalEnabled = false;
    QString legalText = QStringLiteral("Documento sem valor fiscal");
    bool footerEnabled = false;
    bool footerRotate = true;
    QString footer1;
    QString footer2;
    QString footer3;
    int paperWidth = 30;
};
ReceiptSettings loadReceiptSettings(const PreferenceStore& store);
// In the order the receipt keys are written: legal flag and text, footer flag, rotation, phrases, width;
// texts trimmed.
void saveReceiptSettings(PreferenceStore& store, const ReceiptSettings& settings);
// The three model keys, then the receipt keys.
void saveThermalSettings(PreferenceStore& store, const PrinterModel& model, const ReceiptSettings& settings);

inline const QString kDesktopPrinterKey = QStringLiteral("desktop_windows_printer_url_v1");
inline const QString kDesktopTestJobName = QStringLiteral("Teste de impressao Mesavo");

// The desktop test page: one A4 page, 2 cm margins, the lines centred. Safe on a worker thread.
QByteArray desktopPrinterTestPdf(const QString& printerName);
// The same lines as receipt text for a raw queue, centred to the receipt width.
QString desktopPrinterTestText(const QString& printerName, int width);

} // namespace mesavo
