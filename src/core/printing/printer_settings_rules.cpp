/*
 * Holds the rules for choosing and storing printer settings, and makes the test page as a PDF or
 * as plain text. Receipt options travel between PreferenceStore and ReceiptSettings, and loading
 * and saving must keep using the same keys. Printer lists are meant to be sorted before one is
 * chosen, since the last fallback is the first entry. The functions share no changing state of
 * their own; the model table is constant.
 */
#include "printing/printer_settings_rules.h"

#include "l10n/app_localizations.h"
#include "printing/print_formatter.h"
#include "state/store/preference_store.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace mesavo {

// Only the universal and custom entries are translated; the others show the name from the table.
QString PrinterModel::displayName(const AppLocalizations& l10n) const
{
    if (id == QLatin1String("universal"))
        return l10n.printerModelUniversalRecommended();
    if (id == QLatin1String("custom"))
        return l10n.printerModelCustom();
    return name;
}

QString PrinterModel::displayDescription(const AppLocalizations& l10n) const
{
    if (id == QLatin1String("universal"))
        return l10n.printerModelUniversalDescription();
    if (id == QLatin1String("custom"))
        return l10n.printerModelCustomDescription();
    return description;
}

const QList<PrinterModel>& printerModels()
{
    // The order matters: universal must stay first because it is the fallback of printerModelFor.
    // It also has the same three values as custom, so a lookup by those values finds universal.
    static const QList<PrinterModel> models{
        {"universal", "Universal (Recommended)", "Compatible with most thermal printers", -1, 12, true, QStringLiteral("🖨️")},
        {"daruma", "Daruma DR800", "Daruma DR800, DR700, Mini-E", 0, 12, true, QStringLiteral("📄")},
        {"bematech", "Bematech MP-4200", "Bematech MP-4200, MP-2800", 2, 12, true, QStringLiteral("🧾")},
        {"elgin", "Elgin i9", "Elgin i9, i8, VOX", 3, 2, false, QStringLiteral("📜")},
        {"custom", "Custom", "Advanced manual configuration", -1, 12, true, QStringLiteral("⚙️")},
    };
    return models;
}

const PrinterModel& printerModelFor(int codePage, int internationalSet, bool normalizeAccents)
{
    // All three values must agree. 0, 12 and true give daruma, while 0, 12 and false match no
    // entry and fall back to universal.
    for (const PrinterModel& m : printerModels()) {
        if (m.codePage == codePage && m.internationalSet == internationalSet && m.normalizeAccents == normalizeAccents)
            return m;
    }
    return printerModels().first();
}

// Both bounds are inclusive: 28 is narrow, 29 to 35 standard, and 36 upwards wide. The default
// width of 30 is therefore standard.
PaperWidthClass paperWidthClass(int width)
{
    if (width <= 28)
        return PaperWidthClass::narrow58;
    if (width <= 35)
        return PaperWidthClass::standard80;
    return PaperWidthClass::wide80;
}

QString paperWidthClassText(PaperWidthClass c, const AppLocalizations& l10n)
{
    // Without a default label, compilers can warn when the enum gains a value that has no text
    // here. Such a value would give an empty string.
    switch (c) {
    case PaperWidthClass::narrow58:
        return l10n.uiPaperWidth58mmNarrow();
    case PaperWidthClass::standard80:
        return l10n.uiPaperWidth80mmStandard();
    case PaperWidthClass::wide80:
        return l10n.uiPaperWidth80mmWide();
    }
    return {};
}

QList<SystemPrinter> sortedDesktopPrinters(QList<SystemPrinter> printers)
{
    // The default printer comes first, the rest by the name shown, with the id standing in for an
    // empty one. Names compare by character code, so "B" sorts before "a". The stable sort keeps
    // the platform's order among equal names.
    std::stable_sort(printers.begin(), printers.end(), [](const SystemPrinter& a, const SystemPrinter& b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        const QString& an = a.displayName.isEmpty() ? a.id : a.displayName;
        const QString& bn = b.displayName.isEmpty() ? b.id : b.displayName;
        return an < bn;
    });
    return printers;
}

std::optional<SystemPrinter> chooseDesktopPrinter(const QList<SystemPrinter>& sorted, const std::optional<QString>& savedId)
{
    // A saved printer that is no longer installed is not an error; the search goes on to the
    // system default, then to the first entry. The result is a copy, so it does not depend on the
    // list.
    if (savedId) {
        for (const SystemPrinter& p : sorted)
            if (p.id == *savedId)
                return p;
    }
    for (const SystemPrinter& p : sorted)
        if (p.isDefault)
            return p;
    if (sorted.isEmpty())
        return std::nullopt;
    return sorted.first();
}

ReceiptSettings loadReceiptSettings(const PreferenceStore& store)
{
    ReceiptSettings s;
    s.legalEnabled = store.getBool(QStringLiteral("loja_legal_enabled")).value_or(false);
    // An absent legal text keeps the default that ReceiptSettings starts with, whereas absent
    // footers become empty.
    s.legalText = store.getString(QStringLiteral("loja_legal_text")).value_or(s.legalText);
    s.footerEnabled = store.getBool(QStringLiteral("loja_footer_enabled")).value_or(false);
    s.footerRotate = store.getBool(QStringLiteral("loja_footer_rotate")).value_or(true);
    s.footer1 = store.getString(QStringLiteral("loja_footer1")).value_or(QString());
    s.footer2 = store.getString(QStringLiteral("loja_footer2")).value_or(QString());
    s.footer3 = store.getString(QStringLiteral("loja_footer3")).value_or(QString());
    // The width is not bounded on loading, only on saving. A stored 60 loads as 60 and becomes 48
    // at the next save.
    s.paperWidth = int(store.getInt(QStringLiteral("cupom_largura")).value_or(30));
    return s;
}

void saveReceiptSettings(PreferenceStore& store, const ReceiptSettings& s)
{
    store.setBool(QStringLiteral("loja_legal_enabled"), s.legalEnabled);
    store.setString(QStringLiteral("loja_legal_text"), s.legalText.trimmed());
    store.setBool(QStringLiteral("loja_footer_enabled"), s.footerEnabled);
    store.setBool(QStringLiteral("loja_footer_rotate"), s.footerRotate);
    store.setString(QStringLiteral("loja_footer1"), s.footer1.trimmed());
    store.setString(QStringLiteral("loja_footer2"), s.footer2.trimmed());
    store.setString(QStringLiteral("loja_footer3"), s.footer3.trimmed());
    // Keeps the stored width within 20 to 48 columns: 15 becomes 20.
    store.setInt(QStringLiteral("cupom_largura"), std::clamp(s.paperWidth, 20, 48));
}

void saveThermalSettings(PreferenceStore& store, const PrinterModel& model, const ReceiptSettings& settings)
{
    // Only the model's three values are stored here, not its id, so finding the entry again means
    // matching them as printerModelFor does.
    store.setInt(QStringLiteral("printer_codepage_n"), model.codePage);
    store.setInt(QStringLiteral("printer_international_set"), model.internationalSet);
    store.setBool(QStringLiteral("printer_normalize_accents"), model.normalizeAccents);
    saveReceiptSettings(store, settings);
}

QByteArray desktopPrinterTestPdf(const QString& printerName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the painter and then the writer while the buffer they write to
        // is still open.
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setTitle(QStringLiteral("Teste de impressao"));
        writer.setCreator(QStringLiteral("Mesavo"));
        const double margin = 56.69; // 2 cm
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(margin, margin, margin, margin), QPageLayout::Point));
        QPainter painter(&writer);
        const QRect area = writer.pageLayout().paintRectPixels(writer.resolution());
        // The painter's origin already lies inside the margins, so the page starts at 0,0 and only
        // the size of the paint area is used.
        const QRect page(0, 0, area.width(), area.height());
        QFont title(QStringLiteral("Liberation Sans"));
        title.setPointSizeF(22);
        title.setBold(true);
        QFont body(QStringLiteral("Liberation Sans"));
        body.setPointSizeF(12);
        // Device pixels per point: 600 / 72 is about 8.33, which makes the 12 point gap 100
        // pixels.
        const double k = writer.resolution() / 72.0;
        // Measuring against the writer gives heights in its own pixels; without it they would
        // follow the screen's resolution and the lines would be misplaced.
        const QFontMetricsF titleMetrics(title, &writer);
        const QFontMetricsF bodyMetrics(body, &writer);
        const QStringList bodyLines{QStringLiteral("Teste de impressao realizado com sucesso."),
                                    QStringLiteral("Impressora: ") + printerName};
        // Must add up the same line heights and gaps as the drawing steps below, or the block is
        // no longer centred vertically.
        const double height = titleMetrics.height() + 12 * k + bodyMetrics.height() + 8 * k + bodyMetrics.height();
        double y = (page.height() - height) / 2;
        painter.setFont(title);
        painter.drawText(QRectF(0, y, page.width(), titleMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Mesavo Desktop"));
        y += titleMetrics.height() + 12 * k;
        painter.setFont(body);
        painter.drawText(QRectF(0, y, page.width(), bodyMetrics.height()), Qt::AlignHCenter | Qt::AlignTop, bodyLines[0]);
        y += bodyMetrics.height() + 8 * k;
        painter.drawText(QRectF(0, y, page.width(), bodyMetrics.height()), Qt::AlignHCenter | Qt::AlignTop, bodyLines[1]);
        // Finishes the document, so that bytes holds a complete PDF before the buffer is closed.
        painter.end();
    }
    buffer.close();
    return bytes;
}

// Text counterpart of the PDF test page, with the same three lines centred by columns instead of
// font metrics.
QString desktopPrinterTestText(const QString& printerName, int width)
{
    return PrintFormatter::center(QStringLiteral("Mesavo Desktop"), width) + u'\n' + u'\n'
        + PrintFormatter::center(QStringLiteral("Teste de impressao realizado com sucesso."), width) + u'\n'
        + PrintFormatter::center(QStringLiteral("Impressora: ") + printerName, width) + u'\n';
}

} // namespace mesavo
