#pragma once

#include "printing/print_report_records.h"
#include "reports/export/pdf/pdf_layout.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mesavo {

class PreferenceStore;

// The report could not be laid out (a payload that is not what the sheet writes) or painted.
class PdfCashReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store's lines the header prints, read from the preferences on the caller's thread.
struct PdfCashReportStore {
    QString name = QStringLiteral("MESAVO");
    QString phone;
    QString address;
    QString cnpj;
    std::optional<QString> logoPath; // "loja_logo_path", trimmed; none when blank
};

// The A4 cash-closing report of a session: header, headline figures, the conference panel, receipts by
// method, sold items and every order in detail. Builds the document only; nothing is printed or logged.
class PdfCashReportBuilderService {
public:
    // assetFolder holds fonts/ and logo/; empty: data/ beside the program.
    explicit PdfCashReportBuilderService(const PreferenceStore& store, QString assetFolder = {});

    // Reads the preferences here, then loads the font and the logo, lays out and paints on a worker thread.
    // Throws PdfCashReportError.
    QCoro::Task<QByteArray> buildPdfReport(PdfCashReportInput input) const;

    // The pieces, for tests and the benchmark.
    PdfCashReportStore readStore() const;
    // The store's logo file when one is named and exists (a file that does not decode gives none, and the
    // shipped logos are not tried); else the first shipped logo that decodes; else none.
    static std::optional<QImage> loadLogoImage(const std::optional<QString>& logoPath, const QString& assetFolder);
    // The family of fonts/Roboto-Regular.ttf once registered; empty (the documents' face) when it cannot be.
    static QString loadPdfFont(const QString& assetFolder);
    // Throws PdfCashReportError for a "payments" or "items" that is not a list.
    static pdf::Document document(const PdfCashReportInput& input, const PdfCashReportStore& store,
                                  const std::optional<QImage>& logo, const QString& fontFamily,
                                  const LocalDateTime& now);

    const QString& assetFolder() const { return m_assetFolder; }

private:
    const PreferenceStore& m_store;
    QString m_assetFolder;
};

// Whether a payload value is a number (texts that read as one are not).
bool pdfReportIsNumber(const QVariant& value);
// A number's value; anything else (texts included) 0.
double pdfReportNumber(const QVariant& value);
// A value as the report writes it: numbers in their shortest form with a decimal place when they are
// decimals ("2.0", "0.35"), whole numbers as they are, texts unchanged, absent empty.
QString pdfReportPlainText(const QVariant& value);

} // namespace mesavo
