// The six detail report screens over the synthetic year (100,000 closed orders, 3,000 customers): for each,
// the engine calls a refresh makes, timed alone, against the refresh after one order change (a new order
// closed today, which moves today's figures); a burst of 50 changes in one event-loop turn; and a keystroke
// in the customers' search against a load of their report.

#include "synthetic_year_store.h"
#include "../tests/support/task_wait.h"

#include "cash/cash_session_summaries.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "models/order_financial_check.h"
#include "reports/cash_sessions/cash_sessions_report_screen.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/courier/delivery_courier_report_screen.h"
#include "reports/customers/delivery_customers_report_screen.h"
#include "reports/daily_sales/daily_sales_report_screen.h"
#include "reports/daily_summary/daily_business_summary_screen.h"
#include "reports/operators/operator_performance_screen.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_window_control.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

using namespace mesavo;
using namespace mesavo::ui;

namespace {

// Times report screens against the engine calls behind them, all over one shared world that is
// built once and lives for the whole process. A refresh benchmark opens a screen outside the
// timing, closes a fresh order with the clock paused, then times the rebuild or load; its engine
// counterpart calls the same kind of report with no screen open. Orders closed by one benchmark
// stay in the world for the next, so today's set keeps growing in the order of registration. The
// counters show whether the screens rebuilt or loaded as often as expected.
class BenchWindow : public DesktopWindowControl {
public:
    BenchWindow() : DesktopWindowControl(nullptr) {}
};

// Members are destroyed in reverse order, so the folder, declared first, outlives the store whose
// database file lies inside it.
struct DetailWorld {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppLocalizations> l10n;
    std::shared_ptr<ScopedManualClock> clock;
    BenchWindow window;
    std::unique_ptr<DesktopScope> scope;
    // Numbers the orders closeOneOrder makes: the first is B1, the next B2. It is not reset
    // between benchmarks, so labels do not repeat.
    int made = 0;
};

// Fills the static object in place through a second static, whose lambda runs once. The lambda
// must use w directly: calling world() from inside it would re-enter an initialisation still in
// progress.
DetailWorld& world()
{
    static DetailWorld w;
    static bool ready = [] {
        const auto year = test::SyntheticYear::make(LocalDateTime::fromParts(2026, 3, 5), {});
        w.store = std::make_unique<PreferenceStore>(w.dir.filePath(QStringLiteral("preferences.sqlite")));
        bench::writeYear(*w.store, year);
        // The customers and the year have to be in the store before the state is initialised from
        // it.
        CustomerPersistence(*w.store).save(year.customers);
        // Set to 20:00 on the day the year was made for, and before the state exists, so that the
        // state and the reports on today share that date.
        w.clock = std::make_shared<ScopedManualClock>(LocalDateTime::fromParts(2026, 3, 5, 20));
        w.state = std::make_unique<AppState>(*w.store);
        QCoro::waitFor(w.state->initialize());
        w.l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
        w.scope.reset(new DesktopScope{*w.state, *w.store, *w.l10n, DesktopServices::nulls(), w.window, {}});
        return true;
    }();
    (void)ready;
    return w;
}

// Gives the screens a callable factory whose result is null, so no exporter is built.
ReportExportsFactory noExports()
{
    return []() -> std::unique_ptr<reports::ReportExports> { return nullptr; };
}

// One order closed now: today's sales, summary, operators and the open session move.
void closeOneOrder()
{
    auto& w = world();
    auto& state = *w.state;
    OrdersStateFacade::CreateOrderArgs args;
    args.type = GenericOrderType::mesa;
    args.label = QStringLiteral("B%1").arg(++w.made);
    args.createdBy = QStringLiteral("Bench");
    auto order = state.createGenericOrderFromGarcom(args);
    OrdersStateFacade::AddItemArgs item;
    item.orderId = order->id;
    // A unit product: a weighed one needs a weight.
    for (const auto& product : state.products())
        if (product.kind != ProductKind::pizza && product.saleMode == ProductSaleMode::unit) {
            // Takes the first match in catalog order, so successive orders get the same product
            // while the catalog stays unchanged.
            item.productId = product.id;
            break;
        }
    item.addedByUser = QStringLiteral("Bench");
    // A refusal is thrown here: QCoro's own wait would never return from it.
    test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
    PaymentsStateFacade::AddPaymentArgs payment;
    payment.orderId = order->id;
    payment.method = QStringLiteral("Dinheiro");
    // Read back from the state, so it must come after the item was added: the lookup by order id
    // has to find that item for the total to include it. The payment then covers the whole order
    // before it is closed.
    payment.amount = OrderFinancialCheck::evaluate(state.genericOrderItems().value(order->id), *order).grandTotal;
    payment.performedBy = QStringLiteral("Bench");
    test::waitOrThrow(state.addGenericOrderPayment(payment));
    test::waitOrThrow(state.closeGenericOrder(order->id, QStringLiteral("Bench")));
}

template <typename Screen>
void refreshAfterChange(benchmark::State& s, Screen& screen)
{
    screen.resize(1000, 900);
    screen.show();
    QCoreApplication::processEvents();
    // Taken after the first show has settled, so rebuilds from opening the screen are not counted.
    const int before = screen.scheduler().rebuildCount();
    for (auto _ : s) {
        // Hidden while the order changes, so the refresh waits for the timed call.
        s.PauseTiming();
        screen.hide();
        closeOneOrder();
        QCoreApplication::processEvents();
        screen.show();
        s.ResumeTiming();
        // Called directly instead of through the event loop. Events it posts, such as layout or
        // paint requests, wait for the next iteration, where they run while the timing is paused.
        screen.scheduler().rebuildNow();
    }
    // A total over the run, not a rate: 10 iterations with one rebuild each give 10. A higher
    // figure than the iterations means that rebuilds also ran outside the timed call.
    s.counters["rebuilds"] = screen.scheduler().rebuildCount() - before;
}

// An engine call alone, in the conditions of a refresh: right after an order change, with no screen open.
// The change leaves the engine's walk over the year colder than a call repeated in a loop finds it.
template <typename Call>
void engineAfterChange(benchmark::State& s, Call call)
{
    for (auto _ : s) {
        s.PauseTiming();
        closeOneOrder();
        QCoreApplication::processEvents();
        s.ResumeTiming();
        // The result is used so that the call cannot be optimised away; destroying the returned
        // report is part of the time.
        benchmark::DoNotOptimize(call());
    }
}

// Engine calls alone.
void BM_SummaryEngine(benchmark::State& s)
{
    auto& manager = world().state->reportsManager();
    for (auto _ : s)
        benchmark::DoNotOptimize(manager.getDailyBusinessSummary(Clock::now()));
}
void BM_SummaryEngineAfterChange(benchmark::State& s)
{
    auto& manager = world().state->reportsManager();
    engineAfterChange(s, [&manager] { return manager.getDailyBusinessSummary(Clock::now()); });
}
void BM_SummaryRefresh(benchmark::State& s)
{
    DailyBusinessSummaryScreen screen(*world().scope, noExports());
    refreshAfterChange(s, screen);
}

// The service is called directly with the state's items and orders, not through the reports
// manager as in the summary, sales and operator benchmarks.
void BM_CourierEngine(benchmark::State& s)
{
    auto& state = *world().state;
    reports::DeliveryCourierReportService service;
    for (auto _ : s)
        benchmark::DoNotOptimize(service.buildReport(state.genericOrderItems(), state.genericOrders(), reports::DateRange::today()));
}
void BM_CourierEngineAfterChange(benchmark::State& s)
{
    auto& state = *world().state;
    reports::DeliveryCourierReportService service;
    engineAfterChange(s, [&] { return service.buildReport(state.genericOrderItems(), state.genericOrders(), reports::DateRange::today()); });
}
void BM_CourierRefresh(benchmark::State& s)
{
    DeliveryCourierReportScreen screen(*world().scope, noExports());
    refreshAfterChange(s, screen);
}

void BM_SalesEngine(benchmark::State& s)
{
    auto& manager = world().state->reportsManager();
    for (auto _ : s)
        benchmark::DoNotOptimize(manager.getSalesReport(reports::DateRange::today()));
}
void BM_SalesEngineAfterChange(benchmark::State& s)
{
    auto& manager = world().state->reportsManager();
    engineAfterChange(s, [&manager] { return manager.getSalesReport(reports::DateRange::today()); });
}
void BM_SalesRefresh(benchmark::State& s)
{
    DailySalesReportScreen screen(*world().state, *world().l10n, noExports());
    refreshAfterChange(s, screen);
}

void BM_SessionsEngine(benchmark::State& s)
{
    auto& state = *world().state;
    for (auto _ : s) {
        QList<std::shared_ptr<CashSession>> closed;
        // Open sessions are dropped first because the sort below dereferences closedAt.
        for (const auto& session : state.cashSessions())
            if (session->closedAt)
                closed.append(session);
        // Newest closing first; sessions closed at the same moment keep their order.
        std::stable_sort(closed.begin(), closed.end(), [](const auto& a, const auto& b) { return *a->closedAt > *b->closedAt; });
        // Capped by the size because resize would otherwise pad the list with null pointers: 40
        // closed sessions become 10, but 3 stay 3.
        closed.resize(std::min<qsizetype>(closed.size(), 10));
        benchmark::DoNotOptimize(cashSessionTotals(state.orderHistory(), closed));
    }
}
void BM_SessionsRefresh(benchmark::State& s)
{
    CashSessionsReportScreen screen(*world().scope, noExports());
    refreshAfterChange(s, screen);
}

void BM_OperatorsEngine(benchmark::State& s)
{
    auto& manager = world().state->reportsManager();
    for (auto _ : s)
        benchmark::DoNotOptimize(manager.getOperatorPerformance(reports::DateRange::today()));
}
void BM_OperatorsEngineAfterChange(benchmark::State& s)
{
    auto& manager = world().state->reportsManager();
    engineAfterChange(s, [&manager] { return manager.getOperatorPerformance(reports::DateRange::today()); });
}
void BM_OperatorsRefresh(benchmark::State& s)
{
    OperatorPerformanceScreen screen(*world().state, *world().l10n);
    refreshAfterChange(s, screen);
}

// The customers' report: one load of the service, against the screen's load after an order change.
QCoro::Task<QList<Customer>> benchCustomers()
{
    co_return CustomerPersistence(*world().store).load();
}
void BM_CustomersEngine(benchmark::State& s)
{
    auto& state = *world().state;
    const reports::DeliveryCustomersReportService service([] { return benchCustomers(); });
    for (auto _ : s) {
        auto task = service.buildReport([&state] { return state.categories(); }, [&state] { return state.genericOrderItems(); },
                                        state.genericOrders(), [&state] { return state.products(); }, reports::DateRange::today());
        // Waits for the whole load, so one iteration cannot overlap the next.
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(task)));
    }
}
void BM_CustomersRefresh(benchmark::State& s)
{
    DeliveryCustomersReportScreen screen(*world().scope, nullptr, [] { return benchCustomers(); });
    screen.resize(1000, 900);
    screen.show();
    QCoreApplication::processEvents();
    // The first load must end before the count is taken, or it would be mixed into the measured
    // ones.
    while (!screen.isIdle())
        QCoreApplication::processEvents();
    const int before = screen.loadsStarted();
    for (auto _ : s) {
        s.PauseTiming();
        closeOneOrder();
        // Lets any load started by the order change finish untimed, so the timed part begins with
        // an idle screen.
        while (!screen.isIdle())
            QCoreApplication::processEvents();
        s.ResumeTiming();
        // What the order stream's event starts.
        screen.reload();
        while (!screen.isIdle())
            QCoreApplication::processEvents();
    }
    // Counts loads from the untimed part too, so it can exceed the number of iterations.
    s.counters["loads"] = screen.loadsStarted() - before;
}
// A keystroke over the 3,000 customers: filtered again, not loaded again.
void BM_CustomersKeystroke(benchmark::State& s)
{
    DeliveryCustomersReportScreen screen(*world().scope, nullptr, [] { return benchCustomers(); });
    screen.resize(1000, 900);
    screen.show();
    while (!screen.isIdle())
        QCoreApplication::processEvents();
    const int loads = screen.loadsStarted();
    int i = 0;
    for (auto _ : s) {
        // The text alternates because setting the same text again emits no change signal and would
        // filter nothing. The first pass, with i at 0, sets "cliente 12", the second "cliente 1".
        screen.searchField()->setText(i++ % 2 ? QStringLiteral("cliente 1") : QStringLiteral("cliente 12"));
        benchmark::DoNotOptimize(screen.shownCustomers().size());
    }
    s.counters["customers"] = double(screen.report()->customers.size());
    // Stays 0 as long as typing only filters the customers already loaded.
    s.counters["reloads"] = screen.loadsStarted() - loads;
}

// 50 changes in one turn of the event loop: one refresh of the open summary.
void BM_SummaryBurstOf50(benchmark::State& s)
{
    auto& state = *world().state;
    DailyBusinessSummaryScreen screen(*world().scope, noExports());
    screen.resize(1000, 900);
    screen.show();
    QCoreApplication::processEvents();
    const int before = screen.scheduler().rebuildCount();
    for (auto _ : s) {
        // No events are processed between the notifications, so a scheduled rebuild can only run
        // in the processEvents call after the loop.
        for (int i = 0; i < 50; ++i)
            state.notify();
        QCoreApplication::processEvents();
    }
    // The mean per burst: 200 rebuilds over 200 iterations give 1, while a rebuild for each
    // notification would give 50.
    s.counters["refreshesPerBurst"] = double(screen.scheduler().rebuildCount() - before) / double(s.iterations());
}

} // namespace

// Benchmarks run in the order registered here. Those that close orders enlarge today's data for
// the ones after them, so moving a line can shift the figures.
BENCHMARK(BM_SummaryEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryEngineAfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourierEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourierEngineAfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourierRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesEngineAfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionsEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionsRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorsEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorsEngineAfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorsRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomersEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomersRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomersKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryBurstOf50)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. It replaces
    // any value already set, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built up front so that the setup is done before the first benchmark starts.
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The world's widgets and state go while the application still exists; its folder goes at exit.
    auto& w = world();
    // The scope was built from the state and the store, and the state from the store, so they are
    // released in that order.
    w.scope.reset();
    w.state.reset();
    w.store.reset();
    return 0;
}
