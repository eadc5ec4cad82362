// The cash screens' first showing over a written synthetic year, with 1,000 (argument 0) and 100,000
// (argument 1) closed orders: the Caixa page on today and on a past day, a closed session's detail and the
// cash sessions report. The state starts on the written store as the program does; each iteration builds the
// screen, lets its first frame and its deferred load run, and throws it away.

#include "synthetic_year_store.h"

#include "cash/cash_register_screen.h"
#include "cash/cash_session_detail_screen.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "reports/cash_sessions/cash_sessions_report_screen.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_window_control.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <QProcess>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace mesavo;
using namespace mesavo::ui;

namespace {

class BenchWindow : public DesktopWindowControl {
public:
    BenchWindow() : DesktopWindowControl(nullptr) {}
};

struct CashWorld {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppLocalizations> l10n;
    BenchWindow window;
    std::unique_ptr<DesktopScope> scope;
    LocalDateTime pastDay;
};

const LocalDateTime kLastDay = LocalDateTime::fromParts(2026, 3, 5);

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

std::array<std::unique_ptr<CashWorld>, 2>& worlds()
{
    static std::array<std::unique_ptr<CashWorld>, 2> made;
    return made;
}

// The year of a world written into `file`, as a store in use; answers the past day the screens move to.
LocalDateTime writeYear(int which, const QString& file)
{
    test::SyntheticYear::Sizes sizes;
    sizes.closedOrders = which == 0 ? 1000 : 100000;
    const auto year = test::SyntheticYear::make(kLastDay, sizes);
    PreferenceStore store(file);
    bench::writeYear(store, year);
    return year.firstDay.addDays(100) + std::chrono::hours(12);
}

CashWorld& world(int which)
{
    auto& slot = worlds()[size_t(which)];
    if (slot)
        return *slot;
    slot = std::make_unique<CashWorld>();
    CashWorld& w = *slot;
    // Written by a process of its own: the program's process never holds the whole year, and a heap left with
    // the freed pieces of 100,000 written orders made every screen's allocations slower.
    const QString file = w.dir.filePath(QStringLiteral("preferences.sqlite"));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write=%1").arg(which), QStringLiteral("--into=") + file});
    bool read = false;
    const qint64 pastDay = writer.waitForFinished(30 * 60 * 1000) && writer.exitCode() == 0
                               ? writer.readAllStandardOutput().trimmed().toLongLong(&read)
                               : 0;
    if (!read) {
        std::fprintf(stderr, "the year of %d could not be written\n", which);
        std::exit(1);
    }
    w.pastDay = LocalDateTime(LocalDateTime::TimePoint(std::chrono::microseconds(pastDay)));
    w.store = std::make_unique<PreferenceStore>(file);
    w.state = std::make_unique<AppState>(*w.store);
    QCoro::waitFor(w.state->initialize());
    // The start's deferred work (sectors, team, the number repair over the index) runs on the first turns
    // of the loop, before the screens are timed, as it does behind the program's first screen.
    settle();
    w.l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    w.scope.reset(new DesktopScope{*w.state, *w.store, *w.l10n, DesktopServices::nulls(), w.window, {}});
    return w;
}

template <typename Make>
void showOnce(benchmark::State& s, Make make)
{
    for (auto _ : s) {
        std::unique_ptr<QWidget> screen(make());
        screen->resize(1300, 900);
        screen->show();
        settle();
        s.PauseTiming();
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.ResumeTiming();
    }
}

// Today: the open session with its 30 open orders, and today's history.
void BM_CaixaToday(benchmark::State& s)
{
    auto& w = world(int(s.range(0)));
    showOnce(s, [&w] { return new CashRegisterScreen(*w.state, *w.l10n, DesktopServices::nulls()); });
}

// The page moved to a past day: that day's closed session, its orders long out of the working set.
void BM_CaixaPastDay(benchmark::State& s)
{
    auto& w = world(int(s.range(0)));
    showOnce(s, [&w] {
        auto* screen = new CashRegisterScreen(*w.state, *w.l10n, DesktopServices::nulls());
        screen->setShownDay(w.pastDay);
        return screen;
    });
}

// A closed session's detail (the same past day's), computed after its first frame.
void BM_ClosedSessionDetail(benchmark::State& s)
{
    auto& w = world(int(s.range(0)));
    std::shared_ptr<CashSession> session;
    for (const auto& candidate : w.state->cashSessions())
        if (candidate && candidate->closedAt && candidate->openedAt.date() == w.pastDay.date())
            session = candidate;
    showOnce(s, [&w, session] {
        return new CashSessionDetailScreen(*w.state, *w.l10n, DesktopServices::nulls(), session);
    });
}

// The baseline of the detail: one plain SELECT each of the rows its figures come from (the session's index
// rows, their payments and their product rows), nothing summed.
void BM_PlainReadSessionRows(benchmark::State& s)
{
    auto& w = world(int(s.range(0)));
    QString sessionId;
    for (const auto& candidate : w.state->cashSessions())
        if (candidate && candidate->closedAt && candidate->openedAt.date() == w.pastDay.date())
            sessionId = candidate->id;
    for (auto _ : s) {
        qint64 seen = 0;
        w.store->select("SELECT seq, status, type, total_cents, paid_cents, discount_cents, delivery_fee_cents, "
                        "service_fee_cents, service_fee_percent FROM stored_order_index WHERE cash_session_id = ?",
                        {sessionId}, [&](const QSqlQuery& q) { seen += q.value(3).toLongLong(); });
        w.store->select("SELECT seq, method, cents FROM stored_order_payments WHERE seq IN (SELECT seq FROM "
                        "stored_order_index WHERE cash_session_id = ?)",
                        {sessionId}, [&](const QSqlQuery& q) { seen += q.value(2).toLongLong(); });
        w.store->select("SELECT seq, product_id, weighed, quantity_micros, cents, first_line FROM stored_order_products "
                        "WHERE seq IN (SELECT seq FROM stored_order_index WHERE cash_session_id = ?)",
                        {sessionId}, [&](const QSqlQuery& q) { seen += q.value(4).toLongLong(); });
        benchmark::DoNotOptimize(seen);
    }
}

// The cash sessions report with its ten latest closed sessions.
void BM_CashSessionsReport(benchmark::State& s)
{
    auto& w = world(int(s.range(0)));
    const ReportExportsFactory none = []() -> std::unique_ptr<reports::ReportExports> { return nullptr; };
    showOnce(s, [&w, none] { return new CashSessionsReportScreen(*w.scope, none); });
}

} // namespace

BENCHMARK(BM_CaixaToday)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaixaPastDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosedSessionDetail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadSessionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CashSessionsReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The clock on the year's last evening: the open session's day.
    const ScopedManualClock clock(kLastDay + std::chrono::hours(20));
    // cash_screens_bench --write=<0|1> --into=<file>: one world's year written, its past day printed.
    const QStringList args = app.arguments();
    const auto option = [&args](const QString& name) -> QString {
        for (const QString& arg : args)
            if (arg.startsWith(name))
                return arg.mid(name.size());
        return {};
    };
    if (const QString which = option(QStringLiteral("--write=")); !which.isEmpty()) {
        const LocalDateTime pastDay = writeYear(which.toInt(), option(QStringLiteral("--into=")));
        std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(pastDay.timePoint().time_since_epoch()).count());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The worlds' widgets and states go while the application still exists.
    for (auto& w : worlds()) {
        if (!w)
            continue;
        w->scope.reset();
        w->state.reset();
        w->store.reset();
    }
    return 0;
}
