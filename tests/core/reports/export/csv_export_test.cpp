/*
 * Pins the CSV text of the sales and product reports, the names and formats used in exported
 * files, and the way a finished file is handed over. The first tests compare strings from static
 * functions and need only a fixed locale. The ExportHandOverTest cases run the service's
 * coroutines against a RecordingHandOff, which keeps each request in saved and can be told to
 * dismiss or to fail. An export therefore counts as done only when its task has been waited for,
 * and the test then reads the request back from saved.
 */
#include "recording_hand_off.h"

#include "models/clock.h"
#include "reports/export/csv_table.h"
#include "reports/export/export_formats.h"
#include "reports/export/export_service.h"
#include "state/store/preference_store.h"

#include "support/task_wait.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mesavo {
namespace {

using reports::DailySalesReport;
using reports::DateRange;
using reports::ExportService;
using reports::ProductPerformance;
using namespace reports::exports;

// The figures agree with one another: 120 received and 30 pending make 150, and 150 over 4 orders
// is 37.50. With one payment method the CSV has exactly ten lines.
DailySalesReport example()
{
    DailySalesReport r;
    r.totalSold = r.revenue = 150;
    r.totalReceived = 120;
    r.totalPending = 30;
    r.pendingOrders = 1;
    r.orders = 4;
    r.averageTicket = 37.5;
    r.receivedByMethod.insert(QStringLiteral("Dinheiro"), 120);
    return r;
}

TEST(SalesCsv, TheTenLineExampleByteForByte)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    // Comparing bytes pins the encoding, the CRLF between lines, the lack of one at the end and
    // the decimal point, which stays a point under pt_BR. The literal for médio is split after its
    // escape because the following d is a hex digit and would be read as part of it.
    EXPECT_EQ(ExportService::salesCsv(example()).toUtf8(),
              QByteArray("M\xc3\xa9trica,Valor\r\nVendas,150.00\r\nRecebido,120.00\r\nPend\xc3\xaancias,30.00\r\n"
                         "Pedidos pendentes,1\r\nPedidos,4\r\nTicket m\xc3\xa9" "dio,37.50\r\n\r\n"
                         "Forma de Pagamento,Valor\r\nDinheiro,120.00"));
}

TEST(SalesCsv, LabelsFollowTheInterfaceLanguageNotTheSystem)
{
    // System and interface language differ in each case, so a label that followed the system would
    // show up.
    const struct {
        const char* system;
        const char* interface;
        const char* firstLine;
    } cases[] = {{"pt_BR", "en", "Metric,Amount"}, {"en_US", "pt_BR", "Métrica,Valor"}, {"de_DE", "en", "Metric,Amount"}};
    for (const auto& c : cases) {
        // A file the user reads is in the language the screens speak, whatever the system's.
        const test::ScopedLocale locale(QString::fromUtf8(c.system), QString::fromUtf8(c.interface));
        EXPECT_TRUE(ExportService::salesCsv(example()).startsWith(QString::fromUtf8(c.firstLine))) << c.system;
    }
}

TEST(SalesCsv, WithoutMethodsNineRows)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    auto r = example();
    r.receivedByMethod.clear();
    const QString csv = ExportService::salesCsv(r);
    // The count includes the blank line between the two blocks. The heading of the second block
    // stays even when no method follows it.
    EXPECT_EQ(csv.split(QStringLiteral("\r\n")).size(), 9);
    EXPECT_TRUE(csv.endsWith(QStringLiteral("Forma de Pagamento,Valor")));
}

TEST(CsvDialect, QuotingAndFormulaGuard)
{
    // Commas, quotes, line breaks and outer blanks put a cell in quotes, with inner quotes
    // doubled. Text that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in
    // front, so that a spreadsheet does not take it for a formula. The carriage return needs both,
    // and the apostrophe goes inside the quotes. A cell made with number() keeps its minus sign as
    // it is.
    const struct {
        CsvCell cell;
        const char* written;
    } cases[] = {
        {CsvCell("Vale, refeição"), "\"Vale, refeição\""},
        {CsvCell("Dizem \"pix\""), "\"Dizem \"\"pix\"\"\""},
        {CsvCell("Pix "), "\"Pix \""},
        {CsvCell(" Pix"), "\" Pix\""},
        {CsvCell("duas\nlinhas"), "\"duas\nlinhas\""},
        {CsvCell("=HYPERLINK(1)"), "'=HYPERLINK(1)"},
        {CsvCell("+55 11"), "'+55 11"},
        {CsvCell("-x"), "'-x"},
        {CsvCell("@cmd"), "'@cmd"},
        {CsvCell("\tTab"), "'\tTab"},
        {CsvCell("\rCR"), "\"'\rCR\""},
        {CsvCell::number(QStringLiteral("-3.00")), "-3.00"},
        {CsvCell(""), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeCsv({{c.cell}}), QString::fromUtf8(c.written)) << c.written;
    // A row holding one empty cell becomes an empty line, and no line break follows the last row.
    EXPECT_EQ(encodeCsv({{CsvCell("a"), CsvCell("b")}, {CsvCell()}, {CsvCell("c")}}), QStringLiteral("a,b\r\n\r\nc"));
}

TEST(ProductsCsv, RowsInTheGivenOrder)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    // An empty list still gives the header line.
    EXPECT_EQ(ExportService::productsCsv({}), QStringLiteral("Posição,Produto,Categoria,Quantidade,Faturamento,Percentual"));
    ProductPerformance kg{QStringLiteral("a"), QStringLiteral("Buffet"), QStringLiteral("Pratos"), 0.5, ProductSaleMode::weight, 25, 62.5};
    ProductPerformance unit{QStringLiteral("b"), QStringLiteral("=Suco"), QStringLiteral("Bebidas, frias"), 3.0, ProductSaleMode::unit, 15, 37.5};
    // Chosen for its rounding: 2.9 units are cut to 2, not rounded to 3, 0.125 rounds up to 0.13,
    // and 0.04 percent prints as 0.0.
    ProductPerformance partial{QStringLiteral("c"), QStringLiteral("Pão"), QStringLiteral("Sem Categoria"), 2.9, ProductSaleMode::unit, 0.125, 0.04};
    // The position column comes from the place in the list. The first line is dropped because the
    // header was checked above.
    EXPECT_EQ(ExportService::productsCsv({kg, unit, partial}).split(QStringLiteral("\r\n")).mid(1),
              (QStringList{"1,Buffet,Pratos,0.500 kg,25.00,62.5", "2,'=Suco,\"Bebidas, frias\",3 un,15.00,37.5",
                           "3,Pão,Sem Categoria,2 un,0.13,0.0"}));
}

TEST(ExportNames, SafeWaiterNamesAndPeriodFiles)
{
    // Only plain letters and digits survive, in lower case, with underscores in place of the rest
    // and none left at the ends. So ZÉ shrinks to z, and a name of blanks gets a fixed word,
    // because the file name needs something there.
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {{"   ", "sem_identificacao"}, {"Ana-Paula!", "ana_paula"}, {"ZÉ", "z"}, {"joão silva", "jo_o_silva"},
                 {"__Bia__", "bia"}, {"Caio 2", "caio_2"}};
    for (const auto& c : cases)
        EXPECT_EQ(safeWaiterName(QString::fromUtf8(c.name)), QString::fromUtf8(c.safe)) << c.name;
    // The file says which report and which days, not when it was written.
    const struct {
        DateRange period;
        const char* file;
    } files[] = {
        {DateRange(LocalDateTime::fromParts(2026, 3, 1), LocalDateTime::fromParts(2026, 3, 31, 23, 59, 59)), "vendas_2026-03-01_2026-03-31.csv"},
        {DateRange(LocalDateTime::fromParts(2026, 3, 5), LocalDateTime::fromParts(2026, 3, 5, 23, 59, 59)), "vendas_2026-03-05.csv"},
        {DateRange(LocalDateTime::fromParts(2025, 12, 29), LocalDateTime::fromParts(2026, 1, 4, 23, 59, 59)), "vendas_2025-12-29_2026-01-04.csv"},
    };
    // A range within one day names that day once; any longer range names both ends in full, also
    // across a new year.
    for (const auto& f : files)
        EXPECT_EQ(periodFileName(QStringLiteral("vendas"), f.period, QStringLiteral(".csv")), QString::fromLatin1(f.file));
    const auto t = LocalDateTime::fromParts(2026, 3, 5, 9, 7);
    EXPECT_EQ(formatDate(t), QStringLiteral("05/03/2026"));
    EXPECT_EQ(formatDateTime(t), QStringLiteral("05/03/2026 09:07"));
    EXPECT_EQ(shortDate(t), QStringLiteral("5/3/2026"));
    EXPECT_EQ(compactDate(t), QStringLiteral("20260305"));
    // Documents take the store's money format with ordinary spaces; CSV cells keep their plain numbers.
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const test::ScopedCurrency reais(QStringLiteral("BRL"));
    EXPECT_EQ(money(34.5), QStringLiteral("R$ 34,50"));
    EXPECT_EQ(money(0), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(money(-3), QStringLiteral("-R$ 3,00"));
    EXPECT_EQ(money(791663.18), QStringLiteral("R$ 791.663,18"));
    // 12.25 lies exactly between two tenths and goes up to 12,3.
    EXPECT_EQ(percent(12.25), QStringLiteral("12,3%"));
}

// The range covers several days, so file names built from it carry two dates.
const DateRange kExportPeriod(LocalDateTime::fromParts(2026, 3, 1), LocalDateTime::fromParts(2026, 3, 5, 23, 59, 59));

// The members are destroyed in reverse order, so the store is gone before the directory that holds
// its file.
class ExportHandOverTest : public ::testing::Test {
protected:
    test::TempDataDir dir;
    test::ScopedLocale locale{QStringLiteral("pt_BR")};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    test::RecordingHandOff handOff;
};

TEST_F(ExportHandOverTest, CsvGoesThroughTheHandOffAndADismissalIsNoFailure)
{
    // The clock stands at a fixed moment, and the file name expected below holds only the dates of
    // the period.
    const ScopedManualClock clock(LocalDateTime::fromEpochMilliseconds(1772708400123));
    ExportService service(handOff, store);
    test::waitOrThrow(service.exportSalesCsv(example(), kExportPeriod));
    ASSERT_EQ(handOff.saved.size(), 1);
    // This refers into the recorder's list, so it is read before another export can add to that
    // list.
    const auto& request = handOff.saved.first();
    EXPECT_EQ(request.subject, QStringLiteral("Relatório Mesavo - vendas"));
    EXPECT_TRUE(request.openAfterSave);
    ASSERT_EQ(request.files.size(), 1);
    EXPECT_EQ(request.files[0].fileName, QStringLiteral("vendas_2026-03-01_2026-03-05.csv"));
    EXPECT_EQ(request.files[0].mimeType, QStringLiteral("text/csv"));
    // The bytes start directly with the text, without a byte order mark.
    EXPECT_FALSE(request.files[0].bytes.startsWith("\xEF\xBB\xBF"));

    handOff.dismiss = true;
    // The temporary service lives until the whole expression ends, so it is still there while the
    // task is waited for.
    EXPECT_NO_THROW(test::waitOrThrow(ExportService(handOff, store).exportProductsCsv({}, kExportPeriod)));
    // A real failure must reach the caller as an ExportError carrying the hand-off's own message,
    // even with dismiss still set.
    handOff.fail = true;
    try {
        test::waitOrThrow(ExportService(handOff, store).exportProductsCsv({}, kExportPeriod));
        FAIL() << "no failure";
    } catch (const reports::ExportError& e) {
        EXPECT_STREQ(e.what(), "disco cheio");
    }
}

// The files go only where the hand-off puts them: the shared temporary folder stays empty.
TEST_F(ExportHandOverTest, NothingIsWrittenToTheTemporaryFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    // Proves that Qt now uses the new folder; without this check an empty folder at the end would
    // show nothing.
    ASSERT_EQ(QDir::tempPath(), QDir::cleanPath(tmp.path()));
    ExportService service(handOff, store);
    test::waitOrThrow(service.exportSalesCsv(example(), kExportPeriod));
    test::waitOrThrow(service.exportProductsCsv({}, kExportPeriod));
    test::waitOrThrow(service.exportDailySalesPdf(example(), QStringLiteral("Hoje"), kExportPeriod));
    // A null value means the variable was not set before, so it is removed again instead of being
    // left as empty text.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    // Shows that all three exports really ran, which gives the check of the empty folder its
    // meaning.
    EXPECT_EQ(handOff.saved.size(), 3);
    // Hidden and system entries are listed as well, so that a leftover dot file would be noticed.
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

} // namespace
} // namespace mesavo
