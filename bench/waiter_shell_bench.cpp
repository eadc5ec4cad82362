// The waiter shell's orders grid after one orders event in which one order changed, with 20 and with 200
// open orders: every change on the host sends the whole list. While the ids line up with the cards in place,
// each card compares its own summary and only the changed one relabels, so the event costs about the same at
// both sizes; the event loop runs after each event, as in the program, so its relayout and repaint count.
#include "lan/client/local_net_client.h"
#include "lan/client/waiter_pin_store.h"
#include "lan/local_net_interfaces.h"
#include "l10n/app_localizations_lookup.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_window_control.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "waiter/desktop_waiter_shell.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QTemporaryDir>

namespace {

using namespace mesavo;

struct WaiterShellBench {
    QTemporaryDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    AppState state{store};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    ui::DesktopWindowControl window{nullptr};
    ui::DesktopScope scope{state, store, *l10n, ui::DesktopServices::nulls(), window, {}};
    cloud::MemorySecretStore secrets;
    lan::LocalNetClient client{store, std::make_shared<lan::WaiterPinStore>(secrets),
                               std::make_shared<lan::FixedNetInterfaceSource>(QList<lan::LocalNetInterface>{})};
    std::unique_ptr<ui::DesktopWaiterShell> shell;
    QList<GarcomOrderSummary> orders;

    explicit WaiterShellBench(int count)
    {
        QCoro::waitFor(state.initialize());
        shell = std::make_unique<ui::DesktopWaiterShell>(scope, client, [] () -> QCoro::Task<> { co_return; });
        shell->resize(1500, 900);
        shell->show();
        for (int i = 0; i < count; ++i) {
            GarcomOrderSummary s;
            s.id = QStringLiteral("order_%1").arg(i);
            s.orderNumber = i + 1;
            s.label = QString::number(i + 1);
            s.type = QStringLiteral("mesa");
            s.status = QStringLiteral("open");
            s.total = 10 + i;
            s.totalItems = 3;
            orders.append(s);
        }
        Q_EMIT client.statusChanged(lan::GarcomClientStatus::connected);
        Q_EMIT client.ordersChanged(orders);
        QCoreApplication::processEvents();
    }
};

void BM_OrdersEventOneChanged(benchmark::State& st)
{
    WaiterShellBench bench(int(st.range(0)));
    int round = 0;
    for (auto _ : st) {
        // The edit detaches the list the shell shares, a copy of every summary: the client's part, not the grid's.
        st.PauseTiming();
        bench.orders[round % bench.orders.size()].total += 1;
        bench.orders[round % bench.orders.size()].readyItems = round % 3;
        ++round;
        st.ResumeTiming();
        Q_EMIT bench.client.ordersChanged(bench.orders);
        // The event loop's share: the relayout and repaint the change asks for.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(bench.shell->card(bench.orders.first().id));
    }
}
BENCHMARK(BM_OrdersEventOneChanged)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
