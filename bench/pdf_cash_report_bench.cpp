// The PDF cash-closing report of a session with 100 and with 1,000 orders (three lines, a payment and fees
// each), laid out and painted as the close-cash sheet asks for it; the larger should cost at most 12 times
// the smaller.

#include "printing/pdf_cash_report_builder_service.h"

#include "models/clock.h"
#include "state/store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace mesavo;

namespace {

// Times the layout and rendering of a cash-closing PDF from an input held in memory. The input's
// totals and detailed orders grow with the requested count, while its cash movements and sold
// products stay fixed, so the two sizes differ by their orders. Store data, font and logo are read
// once before the timed loop, and each pass then builds and renders a new document. Fonts and
// images need the GUI application, so it is created before the benchmarks run.
PdfCashReportInput benchInput(int orders)
{
    PdfCashReportInput in;
    in.initialAmount = 100;
    in.countedClosingAmount = 850;
    in.closingNote = QStringLiteral("Fechamento do turno da noite");
    for (int i = 0; i < 6; ++i) {
        CashMovement m;
        m.type = i % 2 ? CashMovementType::withdrawal : CashMovementType::supply;
        m.amount = 20 + i;
        m.createdAt = LocalDateTime::fromParts(2025, 3, 7, 10 + i, 0);
        m.note = QStringLiteral("troco %1").arg(i);
        in.movements.append(m);
    }
    // The totals agree with each other: 100 orders give 3,000 by PIX and 2,000 in cash, so 5,000
    // received, and with 500 pending 5,500 sold.
    in.totalsByPaymentMethod.insert(QStringLiteral("PIX"), orders * 30.0);
    in.totalsByPaymentMethod.insert(QStringLiteral("Dinheiro"), orders * 20.0);
    in.cashReceived = orders * 20.0;
    in.totalSold = orders * 55.0;
    in.totalReceived = orders * 50.0;
    in.totalPending = orders * 5.0;
    in.sessionLabel = QStringLiteral("cs-bench");
    for (int p = 0; p < 40; ++p)
        in.soldItems.append({{"name", QStringLiteral("Produto %1").arg(p)}, {"quantity", 2.0 + p}, {"total", 10.0 * p}});
    for (int i = 0; i < orders; ++i) {
        QVariantList items;
        for (int l = 0; l < 3; ++l)
            items.append(QVariantMap{{"name", QStringLiteral("Item %1 + adicional").arg(l)}, {"quantityLabel", "1 un"}, {"total", 15.0}});
        // Every third order is a delivery with a fee and every tenth has an amount still to
        // receive. For i = 30 both hold: number 31, "Mesa 0", created at 12:30. The keys are plain
        // strings, so the compiler won't catch a misspelt one.
        in.detailedOrders.append(QVariantMap{
            {"orderNumber", i + 1}, {"type", i % 3 ? "mesa" : "delivery"}, {"label", QStringLiteral("Mesa %1").arg(i % 30)},
            {"createdAt", LocalDateTime::fromParts(2025, 3, 7, 12, i % 60).toIsoString()}, {"items", items},
            {"itemsTotal", 45.0}, {"serviceFeePercent", 10.0}, {"serviceFeeValue", 4.5}, {"deliveryFee", i % 3 ? 0.0 : 7.0},
            {"discountValue", 0.0}, {"grandTotal", 55.0}, {"receivableTotal", i % 10 ? 0.0 : 5.0},
            {"payments", QVariantList{QVariantMap{{"method", "pix"}, {"amount", 50.0}}}}});
    }
    return in;
}

// Member order matters: the directory exists before the store opens its file there, and the store
// is destroyed before the directory is removed.
struct BenchStore {
    QTemporaryDir dir;
    PreferenceStore store{QDir(dir.path()).filePath(QStringLiteral("prefs.db"))};
    BenchStore() { store.setString(QStringLiteral("loja_nome"), QStringLiteral("Cantina da Praça")); }
};

void BM_PdfCashReport(benchmark::State& state)
{
    // Static, so both sizes use one store and its set-up is not repeated.
    static BenchStore bench;
    const PdfCashReportInput input = benchInput(int(state.range(0)));
    const PdfCashReportStore store = PdfCashReportBuilderService(bench.store).readStore();
    // MESAVO_BENCH_ASSETS may name another program's data folder (fonts/ and logo/).
    const QString assets = qEnvironmentVariableIsSet("MESAVO_BENCH_ASSETS")
        ? qEnvironmentVariable("MESAVO_BENCH_ASSETS")
        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    const QString family = PdfCashReportBuilderService::loadPdfFont(assets);
    const auto logo = PdfCashReportBuilderService::loadLogoImage(std::nullopt, assets);
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = pdf::renderPdf(PdfCashReportBuilderService::document(input, store, logo, family, Clock::now())).size();
    // Size of the last PDF rendered, in units of 1,024 bytes.
    state.counters["kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_PdfCashReport)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application is constructed, so this must come first.
    // The offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
