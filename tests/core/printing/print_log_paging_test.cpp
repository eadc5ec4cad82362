/*
 * Tests reading the print log page by page and exporting its rows as CSV and text. PagingFixture
 * writes rows to a real log under a manual clock and plays the caller's part: it takes a request
 * from PrintLogPager, runs it on the log and returns the rows with the request's generation
 * number. Paging starts with restart(); next() then gives a request only while no load is running
 * and more rows may follow. The export tests build their rows by hand, and the CSV is read back
 * with readSemicolonCsv() to see that columns survive.
 */
#include "printing/database_service.h"
#include "printing/print_log_export.h"
#include "printing/print_log_pager.h"

#include "models/clock.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QSet>

namespace mesavo::test {
namespace {

struct PagingFixture {
    TempDataDir dir;
    ScopedManualClock clock{LocalDateTime::fromParts(2025, 3, 7, 9, 0)};
    DatabaseService log{dir.filePath("mesavo.db")};

    // One row a second, alternating printed and failed, newest last.
    void fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Computed from the fixed start, not from the last row, so row i is stamped i seconds
            // after 9:00. Even rows are printed and odd ones failed: of 120 rows, 60 are failures.
            clock.clock().setNow(LocalDateTime::fromParts(2025, 3, 7, 9, 0) + std::chrono::seconds(i));
            log.registrarLogImpressao("pedido", QString::number(i), i % 2 == 0, std::nullopt);
        }
    }
    // Runs one request of the pager against the store.
    bool load(PrintLogPager& pager, const PrintLogPager::Request& r)
    {
        // The generation tells the pager which restart these rows belong to. It returns false and
        // drops them when a newer restart has happened since.
        return pager.accept(r.generation, log.listarLogsFiltrado(r.filter));
    }
    // Pages until the pager stops; the sizes of the pages.
    QList<qsizetype> pageAll(PrintLogPager& pager, PrintLogFilter filter = {})
    {
        QList<qsizetype> sizes;
        auto r = pager.restart(filter);
        qsizetype before = 0;
        load(pager, r);
        // The first page is counted before the loop, so even an empty log gives one size, 0.
        sizes << pager.rows().size() - before;
        while (auto more = pager.next()) {
            before = pager.rows().size();
            load(pager, *more);
            sizes << pager.rows().size() - before;
        }
        return sizes;
    }
};

TEST(PrintLogPaging, PageSizesAndTheStopRule)
{
    struct Case {
        int rows;
        QList<qsizetype> pages;
    };
    // A page holds 50 rows, and a shorter one ends the paging. With exactly 50 rows the first page
    // is full and cannot show that it was the last, so a second, empty load follows; with 51 the
    // second page has 1 row and no third is asked for.
    const Case cases[] = {{120, {50, 50, 20}}, {50, {50, 0}}, {0, {0}}, {51, {50, 1}}};
    for (const Case& c : cases) {
        PagingFixture f;
        f.fill(c.rows);
        PrintLogPager pager;
        EXPECT_EQ(f.pageAll(pager), c.pages) << c.rows;
        EXPECT_FALSE(pager.hasMore());
        EXPECT_FALSE(pager.next());
        QSet<qint64> ids;
        for (const auto& r : pager.rows())
            ids.insert(r.id);
        // Counting distinct ids shows that no row came twice and none was skipped, which page
        // sizes alone would not.
        EXPECT_EQ(ids.size(), c.rows);
    }
}

// Offsets would repeat the 50th row on the second page once a new row is logged in between.
TEST(PrintLogPaging, AJobLoggedBetweenPagesRepeatsNoRow)
{
    PagingFixture f;
    f.fill(120);
    PrintLogPager pager;
    f.load(pager, pager.restart({}));
    // The first page holds rows 119 down to 70. The new row is later than all of them, so it lands
    // in front of that page while the older pages are still to come.
    f.clock.clock().setNow(LocalDateTime::fromParts(2025, 3, 7, 10, 0));
    f.log.registrarLogImpressao("pedido", QStringLiteral("novo"), true, std::nullopt);
    while (auto more = pager.next())
        f.load(pager, *more);
    QSet<qint64> ids;
    for (const auto& r : pager.rows())
        ids.insert(r.id);
    // The new row is left out until the next restart, because the later pages continue from the
    // last row already read.
    EXPECT_EQ(pager.rows().size(), 120);
    EXPECT_EQ(ids.size(), 120);
    EXPECT_EQ(pager.rows().last().referencia, "0");
}

// Rows of one moment still page by id.
TEST(PrintLogPaging, RowsOfOneMomentPageByIdToo)
{
    // The clock is not moved between the rows, so all 75 carry the same time. Going on by time
    // alone after the 50th row would skip the other 25 or repeat the first ones; the id decides.
    PagingFixture f;
    for (int i = 0; i < 75; ++i)
        f.log.registrarLogImpressao("pedido", QString::number(i), true, std::nullopt);
    PrintLogPager pager;
    EXPECT_EQ(f.pageAll(pager), (QList<qsizetype>{50, 25}));
    EXPECT_EQ(pager.rows().first().referencia, "74");
    EXPECT_EQ(pager.rows().last().referencia, "0");
}

// A restart while a page loads drops that page; a scroll waits for the running load.
TEST(PrintLogPaging, ARestartDropsAPageStillLoading)
{
    PagingFixture f;
    f.fill(120);
    PrintLogPager pager;
    // Kept without loading it, so that its rows can be handed in after a second restart has made
    // them outdated.
    const auto all = pager.restart({});
    EXPECT_FALSE(pager.next()); // loading
    PrintLogFilter failedOnly;
    failedOnly.success = false;
    const auto failed = pager.restart(failedOnly);
    EXPECT_FALSE(f.load(pager, all)); // arrives late: dropped
    EXPECT_TRUE(pager.rows().isEmpty());
    EXPECT_TRUE(pager.loading());
    EXPECT_TRUE(f.load(pager, failed));
    while (auto more = pager.next())
        f.load(pager, *more);
    // Of rows 0 to 119, the 60 odd ones failed. The filter given to restart() therefore also holds
    // for the second page.
    EXPECT_EQ(pager.rows().size(), 60);
    for (const auto& r : pager.rows())
        EXPECT_FALSE(r.sucesso);
    // A failure of an older load leaves the running one alone.
    const auto again = pager.restart({});
    EXPECT_FALSE(pager.fail(all.generation));
    EXPECT_TRUE(pager.loading());
    // Only the failure of the current load clears the loading state; the outdated one above
    // returned false and changed nothing.
    EXPECT_TRUE(pager.fail(again.generation));
    EXPECT_FALSE(pager.loading());
}

// A small reader of the export's dialect: ";" between fields, RFC 4180 quotes.
QList<QStringList> readSemicolonCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character and the second is
            // skipped. The length check keeps a closing quote at the very end of the text from
            // reading past it.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            // A row is stored only at an unquoted line break, so text after the last break would
            // be lost. The test checks for that final break before relying on this reader.
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

TEST(PrintLogExport, HostileRowsKeepTheirColumns)
{
    struct Case {
        std::optional<QString> referencia;
        std::optional<QString> mensagem;
        QString readReferencia;
        QString readMensagem;
    };
    // Cells that start with =, +, -, @ or a tab get an apostrophe in front, so that a spreadsheet
    // takes them as text and not as a formula. Each line break, "\r\n" included, becomes one
    // blank, and an absent value reads back as empty.
    const Case cases[] = {
        {QStringLiteral("a;b"), QStringLiteral("fila; parada"), "a;b", "fila; parada"},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"quoted\""), "say \"hi\"", "\"quoted\""},
        {QStringLiteral("=cmd|'/c calc'!A1"), QStringLiteral("+1"), "'=cmd|'/c calc'!A1", "'+1"},
        {QStringLiteral("-1"), QStringLiteral("@SUM(A1)"), "'-1", "'@SUM(A1)"},
        {std::nullopt, QStringLiteral("linha 1\nlinha 2\r\nlinha 3"), "", "linha 1 linha 2 linha 3"},
        {QStringLiteral("\tx"), std::nullopt, "'\tx", ""},
        {QStringLiteral("Cozinha"), QStringLiteral("Impressora \"Bar\"; offline\n"), "Cozinha",
         "Impressora \"Bar\"; offline "},
    };
    QList<PrintLogEntry> rows;
    qint64 id = 1;
    for (const Case& c : cases)
        rows.append({id++, QStringLiteral("pedido"), c.referencia, false, c.mensagem, QStringLiteral("2025-03-07T09:00:00.000000")});
    const QString csv = printLogsCsv(rows);
    EXPECT_TRUE(csv.startsWith("id;tipo;referencia;sucesso;mensagem;data\n"));
    EXPECT_TRUE(csv.endsWith(u'\n'));
    const QList<QStringList> read = readSemicolonCsv(csv);
    ASSERT_EQ(read.size(), qsizetype(std::size(cases)) + 1);
    EXPECT_EQ(read[0], QStringList({"id", "tipo", "referencia", "sucesso", "mensagem", "data"}));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const QStringList& r = read[i + 1];
        // Six fields in each row show that a ";" inside a value was quoted and did not open a new
        // column.
        ASSERT_EQ(r.size(), 6) << i;
        EXPECT_EQ(r[0], QString::number(i + 1));
        EXPECT_EQ(r[2], cases[i].readReferencia) << i;
        EXPECT_EQ(r[3], "0");
        EXPECT_EQ(r[4], cases[i].readMensagem) << i;
        EXPECT_EQ(r[5], "2025-03-07T09:00:00.000000");
    }
}

TEST(PrintLogExport, TextLines)
{
    const QList<PrintLogEntry> rows{{2, "pedido", std::nullopt, true, std::nullopt, "2025-03-07T09:00:00.000000"},
                                    {1, "mesa", QStringLiteral("5"), false, QStringLiteral("sem papel"), "2025-03-07T08:00:00.000000"}};
    // An absent reference is written as "null" but an absent message as nothing, so the two fields
    // differ when empty.
    EXPECT_EQ(printLogsText(rows), "[2025-03-07T09:00:00.000000] pedido ref=null ok=1 msg=\n"
                                   "[2025-03-07T08:00:00.000000] mesa ref=5 ok=0 msg=sem papel\n");
}

} // namespace
} // namespace mesavo::test
