// The report screens' rebuilds over the synthetic year (100,000 closed orders): the hub's dashboard (its
// sales report and the two of the comparison), the payment, product, operator and commission screens,
// each against the engine calls it makes timed alone in the same run; a burst of 50 state changes in one
// event-loop turn; and one save of the commissions sheet with 20 members against one plain pass over the
// orders.

#include "synthetic_year_store.h"

#include "kit/app_currency.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "reports/commission/waiter_commission_report_screen.h"
#include "reports/commission/waiter_team_sheet.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/hub/desktop_reports_dashboard.h"
#include "reports/operators/operator_performance_pieces.h"
#include "reports/payments/payment_methods_screen.h"
#include "reports/products/product_performance_screen.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace mesavo;
using namespace mesavo::ui;

namespace {

struct World {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppLocalizations> l10n;
    std::shared_ptr<ScopedManualClock> clock;
};

World& world()
{
    static World w = [] {
        World made;
        const auto year = test::SyntheticYear::make(LocalDateTime::fromParts(2026, 3, 5), {});
        made.store = std::make_unique<PreferenceStore>(made.dir.filePath(QStringLiteral("preferences.sqlite")));
        bench::writeYear(*made.store, year);
        WaiterCommissionRepository(*made.store).save(year.members);
        made.clock = std::make_shared<ScopedManualClock>(LocalDateTime::fromParts(2026, 3, 5, 20));
        made.state = std::make_unique<AppState>(*made.store);
        QCoro::waitFor(made.state->initialize());
        QCoreApplication::processEvents(); // the team and sectors load on the turn after
        made.l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
        return made;
    }();
    return w;
}

reports::DateRange rangeOf(int which)
{
    return which == 0 ? reports::DateRange::today() : reports::DateRange::thisMonth();
}

ReportExportsFactory noExports()
{
    return []() -> std::unique_ptr<reports::ReportExports> { return nullptr; };
}

void BM_HubEngine(benchmark::State& s)
{
    auto& manager = world().state->reportsManager();
    const auto range = rangeOf(int(s.range(0)));
    for (auto _ : s) {
        benchmark::DoNotOptimize(manager.getSalesReport(range));
        benchmark::DoNotOptimize(manager.comparePeriods(range));
    }
}

void BM_HubRebuild(benchmark::State& s)
{
    auto& state = *world().state;
    const auto range = rangeOf(int(s.range(0)));
    for (auto _ : s) {
        DesktopReportsDashboardInputs inputs;
        inputs.period = range;
        inputs.report = state.reportsManager().getSalesReport(range);
        inputs.comparison = state.reportsManager().comparePeriods(range);
        DesktopReportsDashboard dashboard(std::move(inputs), AppCurrency::formatOf(state), *world().l10n);
        dashboard.resize(1300, 900);
    }
}

// The hub after a notification whose figures did change: the period goes from today to this month and back,
// and the dashboard on screen takes the new inputs (set against the mean of the two periods' engine calls).
void BM_HubChanged(benchmark::State& s)
{
    auto& state = *world().state;
    const auto money = AppCurrency::formatOf(state);
    const auto inputsOf = [&state](int which) {
        DesktopReportsDashboardInputs inputs;
        inputs.period = rangeOf(which);
        inputs.report = state.reportsManager().getSalesReport(inputs.period);
        inputs.comparison = state.reportsManager().comparePeriods(inputs.period);
        return inputs;
    };
    DesktopReportsDashboard dashboard(inputsOf(0), money, *world().l10n);
    dashboard.resize(1300, 900);
    dashboard.show();
    QCoreApplication::processEvents();
    int which = 0;
    for (auto _ : s) {
        which ^= 1;
        auto inputs = inputsOf(which);
        benchmark::DoNotOptimize(DesktopReportsDashboard::fingerprint(inputs, money));
        dashboard.setInputs(std::move(inputs), money);
        s.PauseTiming();
        QCoreApplication::processEvents(); // the layout and paint that follow are left out, as for the screens
        s.ResumeTiming();
    }
}

// The hub after a notification that changes none of its figures: the engine calls and the fingerprint the hub
// compares before it keeps its dashboard.
void BM_HubUnchanged(benchmark::State& s)
{
    auto& state = *world().state;
    const auto range = rangeOf(int(s.range(0)));
    const auto money = AppCurrency::formatOf(state);
    for (auto _ : s) {
        DesktopReportsDashboardInputs inputs;
        inputs.period = range;
        inputs.report = state.reportsManager().getSalesReport(range);
        inputs.comparison = state.reportsManager().comparePeriods(range);
        benchmark::DoNotOptimize(DesktopReportsDashboard::fingerprint(inputs, money));
    }
}

// A rebuild after a notification: the screen reads the engine again; figures that did not change keep the page.
template <typename Screen>
void screenRebuild(benchmark::State& s, Screen& screen)
{
    screen.resize(900, 1000);
    screen.show();
    QCoreApplication::processEvents();
    for (auto _ : s) {
        screen.scheduler().rebuildNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A rebuild whose figures did change: the period goes from today to this month and back, so each turn builds
// the page again (set against the mean of the two periods' engine calls).
template <typename Screen>
void screenChangedRebuild(benchmark::State& s, Screen& screen)
{
    screen.resize(900, 1000);
    screen.show();
    QCoreApplication::processEvents();
    int which = 0;
    for (auto _ : s) {
        which ^= 1;
        screen.setPeriod(rangeOf(which));
        screen.scheduler().rebuildNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.PauseTiming();
        QCoreApplication::processEvents(); // the timer setPeriod started finds nothing left to do
        s.ResumeTiming();
    }
}

// A screen made afresh for today: what every rebuild with new figures cost while the screens built their page
// again (set against today's engine call).
template <typename Make>
void screenFreshBuild(benchmark::State& s, Make make)
{
    for (auto _ : s) {
        auto screen = make();
        screen->resize(900, 1000);
        benchmark::DoNotOptimize(screen.get());
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void BM_PaymentsEngine(benchmark::State& s)
{
    const auto range = rangeOf(int(s.range(0)));
    for (auto _ : s)
        benchmark::DoNotOptimize(world().state->reportsManager().getPaymentMethodsSummary(range));
}

void BM_PaymentsRebuild(benchmark::State& s)
{
    PaymentMethodsScreen screen(*world().state, *world().l10n, noExports());
    screen.setPeriod(rangeOf(int(s.range(0))));
    screenRebuild(s, screen);
}

void BM_PaymentsChanged(benchmark::State& s)
{
    PaymentMethodsScreen screen(*world().state, *world().l10n, noExports());
    screenChangedRebuild(s, screen);
}

void BM_PaymentsFresh(benchmark::State& s)
{
    screenFreshBuild(s, [] { return std::make_unique<PaymentMethodsScreen>(*world().state, *world().l10n, noExports()); });
}

void BM_ProductsEngine(benchmark::State& s)
{
    const auto range = rangeOf(int(s.range(0)));
    for (auto _ : s)
        benchmark::DoNotOptimize(world().state->reportsManager().getProductPerformance(range));
}

void BM_ProductsRebuild(benchmark::State& s)
{
    ProductPerformanceScreen screen(*world().state, *world().l10n, noExports());
    screen.setPeriod(rangeOf(int(s.range(0))));
    screenRebuild(s, screen);
}

void BM_ProductsChanged(benchmark::State& s)
{
    ProductPerformanceScreen screen(*world().state, *world().l10n, noExports());
    screenChangedRebuild(s, screen);
}

void BM_ProductsFresh(benchmark::State& s)
{
    screenFreshBuild(s, [] { return std::make_unique<ProductPerformanceScreen>(*world().state, *world().l10n, noExports()); });
}

void BM_CommissionEngine(benchmark::State& s)
{
    const auto range = rangeOf(int(s.range(0)));
    for (auto _ : s)
        benchmark::DoNotOptimize(
            world().state->reportsManager().getWaiterCommissionReport(range, world().state->waiterCommissionMembers()));
}

void BM_CommissionRebuild(benchmark::State& s)
{
    WaiterCommissionReportScreen screen(*world().state, *world().l10n, noExports(), nullptr);
    screen.setPeriod(rangeOf(int(s.range(0))));
    screenRebuild(s, screen);
}

void BM_CommissionChanged(benchmark::State& s)
{
    WaiterCommissionReportScreen screen(*world().state, *world().l10n, noExports(), nullptr);
    screenChangedRebuild(s, screen);
}

void BM_CommissionFresh(benchmark::State& s)
{
    screenFreshBuild(s, [] {
        return std::make_unique<WaiterCommissionReportScreen>(*world().state, *world().l10n, noExports(), nullptr);
    });
}

void BM_OperatorsEngine(benchmark::State& s)
{
    const auto range = rangeOf(int(s.range(0)));
    for (auto _ : s)
        benchmark::DoNotOptimize(world().state->reportsManager().getOperatorPerformance(range));
}

// What the operator screen does with the engine's rows: sort, leaders, summary, hero and one card per row.
void BM_OperatorsRebuild(benchmark::State& s)
{
    auto& state = *world().state;
    const auto range = rangeOf(int(s.range(0)));
    const auto money = AppCurrency::formatOf(state);
    for (auto _ : s) {
        const auto rows = state.reportsManager().getOperatorPerformance(range);
        QWidget page;
        const auto highlights = reports::operators::buildHighlights(rows);
        new reports::operators::OperatorHero(*world().l10n, reports::operators::buildSummary(rows), money, &page);
        const auto sorted = reports::operators::sortData(rows, reports::operators::OperatorSortBy::revenue);
        for (int i = 0; i < sorted.size(); ++i)
            new reports::operators::OperatorCard(*world().l10n, sorted[i], money, highlights, i + 1, &page);
    }
}

// 50 notifications in one turn: one rebuild.
void BM_BurstOfFifty(benchmark::State& s)
{
    PaymentMethodsScreen screen(*world().state, *world().l10n, noExports());
    screen.show();
    QCoreApplication::processEvents();
    int rebuilds = 0;
    for (auto _ : s) {
        const int before = screen.scheduler().rebuildCount();
        for (int i = 0; i < 50; ++i)
            world().state->notify();
        QCoreApplication::processEvents();
        rebuilds = screen.scheduler().rebuildCount() - before;
    }
    s.counters["rebuilds_per_burst"] = rebuilds;
}

void BM_PlainPassOverOrders(benchmark::State& s)
{
    for (auto _ : s) {
        int matched = 0;
        for (const auto& order : world().state->genericOrders())
            matched += WaiterCommissionMember::normalizeName(order->createdBy).size() > 0;
        benchmark::DoNotOptimize(matched);
    }
}

// The floor of a save that freezes rates: storing once, in one batch, the orders it stamps (the unrated
// orders of the team's members, stored ones memory does not hold included), whatever else the save does.
void BM_StoreTheOrdersASaveStamps(benchmark::State& s)
{
    auto& state = *world().state;
    QSet<QString> names;
    for (const auto& member : state.waiterCommissionMembers()) {
        names.insert(WaiterCommissionMember::normalizeName(member.name));
        for (const auto& alias : member.aliases)
            names.insert(WaiterCommissionMember::normalizeName(alias));
    }
    const auto unrated = state.orderHistory().orders(OrderSelection::where_(
        QStringLiteral("commission_percent IS NULL"), {}, [](const GenericOrder& o) { return !o.waiterCommissionPercent; }));
    QList<GenericOrderPtr> stamped;
    for (const auto& order : unrated.orders)
        if (names.contains(WaiterCommissionMember::normalizeName(order->createdBy)))
            stamped.append(order);
    // Memory's orders, and the stamped ones it does not hold as other records of their ids.
    QList<GenericOrderPtr> orders = state.genericOrders();
    OrderItemsById items = state.genericOrderItems();
    QSet<const GenericOrder*> held;
    for (const auto& order : orders)
        held.insert(order.get());
    for (const auto& order : stamped)
        if (!held.contains(order.get())) {
            orders.append(order);
            items.insert(order->id, unrated.items.value(order->id));
        }
    OrdersRepository repository(*world().store);
    for (auto _ : s) {
        for (const auto& order : stamped)
            repository.markChanged(order);
        repository.saveNow(orders, items);
    }
    s.counters["orders"] = double(stamped.size());
}

void BM_SheetSaveTwentyMembers(benchmark::State& s)
{
    auto& state = *world().state;
    QList<WaiterCommissionMember> members = state.waiterCommissionMembers();
    for (int i = int(members.size()); i < 20; ++i)
        members.append({QStringLiteral("bench_%1").arg(i), QStringLiteral("Garcom bench %1").arg(i), {}, 5});
    for (auto _ : s) {
        WaiterTeamSheet sheet(state, *world().l10n, members);
        QCoro::waitFor(sheet.save());
    }
}

} // namespace

BENCHMARK(BM_HubEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentsEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentsRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentsChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentsFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorsEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorsRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommissionEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommissionRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommissionChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommissionFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstOfFifty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPassOverOrders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreTheOrdersASaveStamps)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetSaveTwentyMembers)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    world();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
