// The print log with 100,000 rows: the first page and the page after 99,950 rows (asked after the last row
// shown, so it costs about the first page), and the export of every row with its CSV.

#include "printing/database_service.h"
#include "printing/print_log_export.h"
#include "printing/print_log_pager.h"

#include "models/clock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

using namespace mesavo;

namespace {

// Times page queries, a failures-only query and a full CSV export on a print log filled once with
// generated rows. The rows go in through a separate SQL connection, after which every benchmark
// only queries the one shared service. Two benchmarks fetch the same deep page, one by cursor and
// one by offset, so their times can be compared. The log is built before the benchmarks run, which
// keeps the filling out of their times.
constexpr int kRows = 100000;

// One log of 100,000 rows, a second apart, every third failed, written in one transaction.
DatabaseService& benchLog()
{
    static QTemporaryDir dir;
    // Allocated once and not deleted, so the returned reference stays valid for the whole run.
    static DatabaseService* log = [] {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("mesavo.db"));
        // The insert below expects print_logs to exist and this function does not create it, so
        // the service has to be constructed first.
        auto* service = new DatabaseService(path);
        {
            // The inner block destroys the connection handle and the query before removeDatabase
            // is called; Qt warns that the connection is still in use if either outlives it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
            db.setDatabaseName(path);
            db.open();
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO print_logs (tipo, referencia, sucesso, mensagem, data) VALUES (?, ?, ?, ?, ?)"));
            const LocalDateTime start = LocalDateTime::fromParts(2025, 1, 1, 8, 0);
            for (int i = 0; i < kRows; ++i) {
                const bool ok = i % 3 != 0;
                q.addBindValue(QStringLiteral("pedido_detalhado"));
                q.addBindValue(QStringLiteral("ord-%1").arg(i));
                q.addBindValue(ok ? 1 : 0);
                // Successful rows bind a null QVariant, stored as SQL NULL. Row 0 counts as
                // failed, so 33,334 of the 100,000 rows carry a message.
                q.addBindValue(ok ? QVariant() : QVariant(QStringLiteral("Pedido #%1: a impressora parou").arg(i)));
                q.addBindValue(QString((start + std::chrono::seconds(i)).toIsoString() + QStringLiteral("000")));
                q.exec();
            }
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
        return service;
    }();
    return *log;
}

// The cursor of the 99,950th row, as the screen holds it after scrolling that far.
PrintLogCursor cursorAfter(qint64 shown)
{
    // For shown = 99,950 this skips 99,949 rows and reads one, the last row shown. The count must
    // lie between 1 and kRows, because first() needs a non-empty result.
    PrintLogFilter all;
    all.offset = shown - 1;
    all.pageSize = 1;
    const PrintLogEntry last = benchLog().listarLogsFiltrado(all).first();
    return {last.data, last.id};
}

void BM_FirstPage(benchmark::State& state)
{
    PrintLogFilter filter;
    filter.pageSize = PrintLogPager::kPageSize;
    for (auto _ : state)
        benchmark::DoNotOptimize(benchLog().listarLogsFiltrado(filter));
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

void BM_PageAfter99950Rows(benchmark::State& state)
{
    PrintLogFilter filter;
    filter.pageSize = PrintLogPager::kPageSize;
    // Fetched before the loop, since finding the cursor itself uses an offset query that must not
    // be timed.
    filter.after = cursorAfter(99950);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = benchLog().listarLogsFiltrado(filter).size();
    // Only 50 rows remain after 99,950, so the counter cannot exceed 50 whatever the page size.
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PageAfter99950Rows)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

// The old way, for comparison: the same page by offset.
void BM_PageAt99950ByOffset(benchmark::State& state)
{
    PrintLogFilter filter;
    filter.pageSize = PrintLogPager::kPageSize;
    filter.offset = 99950;
    for (auto _ : state)
        benchmark::DoNotOptimize(benchLog().listarLogsFiltrado(filter));
}
BENCHMARK(BM_PageAt99950ByOffset)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

void BM_FailedFirstPage(benchmark::State& state)
{
    PrintLogFilter filter;
    // The other benchmarks leave this unset; here about a third of the rows qualify.
    filter.success = false;
    filter.pageSize = PrintLogPager::kPageSize;
    for (auto _ : state)
        benchmark::DoNotOptimize(benchLog().listarLogsFiltrado(filter));
}
BENCHMARK(BM_FailedFirstPage)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

void BM_ExportAllRowsCsv(benchmark::State& state)
{
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = printLogsCsv(benchLog().listarLogsFiltrado({})).size();
    state.counters["chars"] = double(bytes);
}
BENCHMARK(BM_ExportAllRowsCsv)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchLog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
