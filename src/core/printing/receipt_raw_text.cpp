/*
 * Encodes composed receipt text for a raw printer queue. rawReceiptBytes unifies the line ends,
 * folds accents when the model asks, and encodes the text in ASCII or in the model's code page;
 * printer commands go around it only in the second case. storedPrinterModel finds the model from
 * the saved preferences.
 */
#include "printing/receipt_raw_text.h"

#include "state/store/preference_store.h"

#include <unicode/ucnv.h>

#include <memory>

namespace mesavo {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr int kFeedLines = 4;

// The ESC/POS code page tables the models name, as ICU knows them.
const char* icuNameOfCodePage(int codePage)
{
    switch (codePage) {
    case 0: return "ibm-437";
    case 2: return "ibm-850";
    case 3: return "ibm-860";
    default: return nullptr;
    }
}

// Gives one "?" for each character outside ASCII, a surrogate pair included, so columns stay
// aligned.
QByteArray asciiBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue; // the high half already gave its "?"
        out.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    }
    return out;
}

QByteArray codePageBytes(const QString& text, const char* icuName)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(icuName, &status), &ucnv_close);
    if (U_FAILURE(status))
        return asciiBytes(text);
    // Unmapped characters would otherwise print as the converter's own substitute. A failure here
    // is cleared on the next line and the conversion goes on.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    // Called without a buffer, ICU returns the length needed and reports an overflow, which is the
    // expected outcome here and not an error.
    const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, source, int32_t(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return asciiBytes(text);
    QByteArray out(needed, '\0');
    status = U_ZERO_ERROR;
    ucnv_fromUChars(converter.get(), out.data(), needed, source, int32_t(text.size()), &status);
    // The buffer has exactly the needed size and no room for a terminator; ICU's warning about
    // that is harmless, as QByteArray knows its length.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return asciiBytes(text);
    return out;
}

} // namespace

QString foldAccents(const QString& text)
{
    // Decomposing splits "ç" into "c" and a mark that the loop drops. The compatibility form also
    // turns "º" into "o".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out;
}

QByteArray rawReceiptBytes(const QString& text, const PrinterModel& model)
{
    // Receipt lines end with "\n"; a printer on a raw queue takes a line feed as the end of a line.
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (model.normalizeAccents)
        body = foldAccents(body);
    const char* icuName = icuNameOfCodePage(model.codePage);
    QByteArray out;
    if (icuName) {
        out.append(kEsc).append('@');
        // The model's number goes out as the table number itself, so it must agree with
        // icuNameOfCodePage: 2 selects table 2 and encodes as ibm-850.
        out.append(kEsc).append('t').append(char(model.codePage));
        out.append(codePageBytes(body, icuName));
    } else {
        out.append(asciiBytes(body));
    }
    // Ends an unfinished last line first, so the feed is four full empty lines: "A" becomes "A"
    // and five line feeds.
    if (!out.endsWith('\n'))
        out.append('\n');
    out.append(QByteArray(kFeedLines, '\n'));
    if (icuName)
        out.append(kGs).append('V').append(char(1)); // partial cut; printers without a cutter ignore it
    return out;
}

const PrinterModel& storedPrinterModel(const PreferenceStore& store)
{
    // Missing keys fall back to the default values of PrinterModel.
    return printerModelFor(int(store.getInt(QStringLiteral("printer_codepage_n")).value_or(-1)),
                           int(store.getInt(QStringLiteral("printer_international_set")).value_or(12)),
                           store.getBool(QStringLiteral("printer_normalize_accents")).value_or(true));
}

} // namespace mesavo
