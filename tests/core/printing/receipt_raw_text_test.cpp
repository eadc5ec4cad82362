/*
 * Checks the exact bytes rawReceiptBytes() makes of a receipt text for a printer model: how
 * letters are encoded or folded, how line ends are evened out, and which control bytes surround
 * the text.
 */
#include "printing/receipt_raw_text.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

const QByteArray kFeed("\n\n\n\n");

// Throws on an unknown id, so a misspelt model fails the test and no other model stands in for it.
const PrinterModel& model(const char* id)
{
    for (const PrinterModel& m : printerModels())
        if (m.id == QLatin1String(id))
            return m;
    throw std::logic_error("no such model");
}

// The text a raw queue gets, by model: ASCII for the universal one, the model's code page (ESC/POS) for the
// others, accents folded where the model asks.
TEST(RawReceiptText, BytesByModel)
{
    // The explicit lengths count the control bytes too and keep the zero byte in the Daruma row
    // from ending the array. Literals are split before "A" because a hex escape would swallow it
    // as another digit. "½" becomes "1?2" since it breaks up into 1, a fraction slash and 2, and
    // the slash has no ASCII form.
    struct Case {
        const char* name;
        const char* model;
        QString text;
        QByteArray expected;
    } cases[] = {
        {"universal folds accents", "universal", QStringLiteral("Ação Balcão\n"), "Acao Balcao\n" + kFeed},
        {"universal: what has no letter gives ?", "universal", QStringLiteral("€ 5 ½\n"), "? 5 1?2\n" + kFeed},
        {"a last line without its break gets one", "universal", QStringLiteral("TOTAL"), "TOTAL\n" + kFeed},
        {"CR LF becomes LF", "universal", QStringLiteral("a\r\nb\n"), "a\nb\n" + kFeed},
        {"Elgin keeps accents in code page 860", "elgin", QStringLiteral("Ação ç\n"),
         QByteArray("\x1b@\x1bt\x03" "A\x87\x84o \x87\n", 12) + kFeed + QByteArray("\x1dV\x01", 3)},
        {"Daruma folds accents and selects code page 437", "daruma", QStringLiteral("Ação\n"),
         QByteArray("\x1b@\x1bt\x00" "Acao\n", 10) + kFeed + QByteArray("\x1dV\x01", 3)},
        {"Bematech: code page 850", "bematech", QStringLiteral("ok\n"),
         QByteArray("\x1b@\x1bt\x02" "ok\n", 8) + kFeed + QByteArray("\x1dV\x01", 3)},
    };
    // Hex makes control bytes and accented letters readable when a row fails.
    for (const Case& c : cases)
        EXPECT_EQ(rawReceiptBytes(c.text, model(c.model)).toHex(' '), c.expected.toHex(' ')) << c.name;
}

} // namespace
} // namespace mesavo::test
