/*
 * Runs the print log against a real database file in a temporary folder. Rows are written under a
 * clock the test sets by hand, and what comes back is checked through filters, pages, the
 * latest-row queries, clearing and the legacy order lookup. The clock has to be moved before a
 * write, because the row takes its date from it at that moment. Later tests write from many
 * threads, read through the awaitable calls, and make the file unusable to see the error come out.
 */
#include "printing/database_service.h"

#include "models/clock.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrent>

namespace mesavo::test {
namespace {

// The order of the members matters: the folder must exist before the log opens its file there, and
// destruction runs backwards, so the log goes before its folder.
struct LogFixture {
    TempDataDir dir;
    ScopedManualClock clock{LocalDateTime::fromParts(2025, 3, 5, 23, 59, 59, 999)};
    DatabaseService log{dir.filePath("mesavo.db")};

    // Failed rows carry the message "falhou" and successful ones none; the reference is derived
    // from the type, so "a" gets "a-ref".
    void at(int day, int hour, const QString& tipo, bool ok)
    {
        clock.clock().setNow(LocalDateTime::fromParts(2025, 3, day, hour));
        log.registrarLogImpressao(tipo, tipo + "-ref", ok, ok ? std::nullopt : std::optional<QString>("falhou"));
    }
    // Rows on the 5th (late), 6th (two, one failed), 7th (failed) and 8th at midnight.
    void fill()
    {
        at(5, 23, "a", true);
        // Rows b and e sit exactly on midnight, the edges where a day filter goes wrong: a range
        // starting on the 6th must take b in, and one ending on the 7th must leave e out.
        at(6, 0, "b", false);
        at(6, 12, "c", true);
        at(7, 9, "d", false);
        at(8, 0, "e", true);
    }
};

QStringList tipos(const QList<PrintLogEntry>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.tipo;
    return out;
}

TEST(PrintLog, RowsReadBackWithTheirSixKeys)
{
    LogFixture f;
    f.clock.clock().setNow(LocalDateTime::fromParts(2025, 3, 7, 14, 5, 9, 120));
    f.log.registrarLogImpressao("pedido", std::nullopt, false, std::nullopt);
    const auto rows = f.log.listarLogsFiltrado();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap map = rows[0].toMap();
    // QVariantMap keeps its keys sorted, so the expected list is alphabetical whatever order they
    // were inserted in.
    EXPECT_EQ(map.keys(), QStringList({"data", "id", "mensagem", "referencia", "sucesso", "tipo"}));
    // The 120 milliseconds of the clock come back as six fraction digits.
    EXPECT_EQ(map["data"].toString(), "2025-03-07T14:05:09.120000");
    EXPECT_EQ(map["sucesso"], QVariant(0));
    EXPECT_TRUE(map["referencia"].isNull());
    EXPECT_TRUE(map["mensagem"].isNull());
    EXPECT_GT(map["id"].toLongLong(), 0);
    EXPECT_TRUE(QFile::exists(f.dir.filePath("mesavo.db")));
}

TEST(PrintLog, FiltersAndPages)
{
    LogFixture f;
    f.fill();
    // Both bounds are given as midnight, yet the end day counts whole: "up to a day's end" with
    // the 6th still returns c, written at 12:00 that day.
    const auto day = [](int d) { return LocalDateTime::fromParts(2025, 3, d); };
    struct Case {
        const char* name;
        // Filled by position: success, first day, last day, offset, page size. With offset 2 and
        // size 2 over e, d, c, b, a the page skips e and d and returns c and b.
        PrintLogFilter filter;
        QStringList expected;
    } cases[] = {
        {"everything, newest first", {}, {"e", "d", "c", "b", "a"}},
        {"failed only", {false}, {"d", "b"}},
        {"succeeded only", {true}, {"e", "c", "a"}},
        {"one whole day", {std::nullopt, day(6), day(6)}, {"c", "b"}},
        {"from a day on", {std::nullopt, day(7)}, {"e", "d"}},
        {"up to a day's end", {std::nullopt, std::nullopt, day(6)}, {"c", "b", "a"}},
        {"failed within days", {false, day(6), day(7)}, {"d", "b"}},
        {"first page", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2}, {"e", "d"}},
        {"second page", {std::nullopt, std::nullopt, std::nullopt, 2, 2}, {"c", "b"}},
        {"last partial page", {std::nullopt, std::nullopt, std::nullopt, 4, 2}, {"a"}},
        {"offset at the end", {std::nullopt, std::nullopt, std::nullopt, 5, 2}, {}},
        {"offset beyond the end", {std::nullopt, std::nullopt, std::nullopt, 50, 50}, {}},
        {"offset without page size", {std::nullopt, std::nullopt, std::nullopt, 3}, {"b", "a"}},
        {"page within a filter", {true, std::nullopt, std::nullopt, 1, 1}, {"c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tipos(f.log.listarLogsFiltrado(c.filter)), c.expected) << c.name;
}

TEST(PrintLog, RowsOfTheSameMomentPageInAFixedOrder)
{
    LogFixture f;
    // The clock stands still here, so all seven rows share one date and only a second sort key can
    // order them.
    for (int i = 0; i < 7; ++i)
        f.log.registrarLogImpressao(QString::number(i), std::nullopt, true, std::nullopt);
    QStringList paged;
    // Offsets 0, 3 and 6 give pages of 3, 3 and 1 rows. Without a fixed order among equal dates, a
    // row could show on two pages or on none.
    for (qint64 offset = 0; offset < 7; offset += 3)
        paged += tipos(f.log.listarLogsFiltrado({std::nullopt, std::nullopt, std::nullopt, offset, 3}));
    EXPECT_EQ(paged, QStringList({"6", "5", "4", "3", "2", "1", "0"}));
}

TEST(PrintLog, FilterTextIsBoundNotSpliced)
{
    LogFixture f;
    // Each text holds a quote that would end a literal if it were pasted into the statement.
    f.log.registrarLogImpressao("x'); DROP TABLE print_logs; --", "'", true, QString("\"; DELETE"));
    EXPECT_EQ(f.log.listarLogsFiltrado().size(), 1);
    EXPECT_EQ(f.log.listarLogsFiltrado()[0].referencia, QString("'"));
}

TEST(PrintLog, LatestRowsAndClearing)
{
    LogFixture f;
    // An empty log is a normal state: no latest error, and clearing reports 0 removed rows.
    EXPECT_EQ(f.log.obterUltimoErroImpressao(), std::nullopt);
    EXPECT_EQ(f.log.limparLogs(), 0);
    f.fill();
    // Row b failed too, but d on the 7th is the later failure.
    EXPECT_EQ(f.log.obterUltimoErroImpressao()->tipo, "d");
    EXPECT_EQ(f.log.obterUltimoErroImpressao()->mensagem, QString("falhou"));
    EXPECT_EQ(f.log.obterUltimoLogImpressao(true)->tipo, "e");
    EXPECT_EQ(f.log.obterUltimoLogImpressao()->tipo, "e");
    EXPECT_EQ(f.log.limparLogs(), 5);
    EXPECT_EQ(f.log.obterUltimoLogImpressao(), std::nullopt);
}

TEST(PrintLog, LegacyOrders)
{
    LogFixture f;
    EXPECT_EQ(f.log.obterPedido(1), std::nullopt);
    Pedido p;
    p.id = 4;
    p.customer = "Mesa 3";
    p.date = LocalDateTime::fromParts(2024, 12, 24, 20, 30);
    p.items = {{"Refrigerante", 2, 5.5}};
    f.log.storeLegacyPedido(p);
    const auto back = f.log.obterPedido(4);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->customer, "Mesa 3");
    EXPECT_EQ(back->date, p.date);
    ASSERT_EQ(back->items.size(), 1);
    EXPECT_EQ(back->items[0].quantity, 2);
    // Two items at 5.5 each make 11.
    EXPECT_DOUBLE_EQ(back->total(), 11);
    EXPECT_EQ(f.log.obterPedido(5), std::nullopt);
}

TEST(PrintLog, WritesFromManyThreadsAllLand)
{
    LogFixture f;
    QList<int> jobs;
    for (int i = 0; i < 40; ++i)
        jobs << i;
    // blockingMap returns only when all jobs are done, so the lambda may hold the fixture by
    // reference.
    QtConcurrent::blockingMap(jobs, [&f](int i) { f.log.registrarLogImpressao(QString::number(i), std::nullopt, true, std::nullopt); });
    EXPECT_EQ(f.log.listarLogsFiltrado().size(), 40);
}

// What an awaiting caller catches; waiting on a task that throws would never return here.
QCoro::Task<QString> errorOf(QCoro::Task<QList<PrintLogEntry>> task)
{
    // The exception of the awaited task is rethrown at the co_await, so the try has to enclose it.
    // A task that succeeds yields an empty string.
    try {
        co_await task;
    } catch (const PrintLogError& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

TEST(PrintLog, ScreensReadOffTheirThread)
{
    LogFixture f;
    f.fill();
    EXPECT_EQ(tipos(QCoro::waitFor(f.log.listarLogsFiltradoAsync({false}))), QStringList({"d", "b"}));
    EXPECT_EQ(QCoro::waitFor(f.log.obterUltimoErroImpressaoAsync())->tipo, "d");
    EXPECT_EQ(QCoro::waitFor(f.log.obterPedidoAsync(1)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(f.log.limparLogsAsync()), 5);
    // A failing read reaches the awaiting caller as the store's own error.
    QFile::remove(f.log.filePath());
    // The service was built while its file was still good; a folder now takes the file's path, so
    // the failure arises in the read and not in the constructor.
    QDir().mkpath(f.log.filePath());
    EXPECT_FALSE(QCoro::waitFor(errorOf(f.log.listarLogsFiltradoAsync())).isEmpty());
}

TEST(PrintLog, AnUnwritableFileRaises)
{
    TempDataDir dir;
    QDir().mkpath(dir.filePath("mesavo.db")); // a folder where the file should be
    // The constructor already needs the file, so the error comes before any row is written.
    EXPECT_THROW(DatabaseService(dir.filePath("mesavo.db")), PrintLogError);
}

} // namespace
} // namespace mesavo::test
