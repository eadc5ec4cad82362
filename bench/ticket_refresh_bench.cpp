// The ticket's refresh after one order event that changes one line, on a ticket of 20 and of 200 lines: the
// rows are updated in place, so the two should stay close (the state's change itself is not timed).
#include "l10n/app_localizations_lookup.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_window_control.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "ticket/order_ticket_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QTemporaryDir>

namespace {

using namespace mesavo;

// Members are built in this order and torn down in reverse: the store opens inside the temporary
// directory, the state works on the store, and the scope takes state, store, texts and window, so
// it has to stay below them.
struct TicketBench {
    QTemporaryDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    AppState state{store};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    ui::DesktopWindowControl window{nullptr};
    ui::DesktopScope scope{state, store, *l10n, ui::DesktopServices::nulls(), window, {}};
    GenericOrderPtr order;

    explicit TicketBench(int lines)
    {
        QCoro::waitFor(state.initialize());
        Category food;
        food.id = QStringLiteral("food");
        food.name = QStringLiteral("Lanches");
        QList<Product> products;
        for (int p = 0; p < 10; ++p) {
            Product product;
            product.id = QStringLiteral("p%1").arg(p);
            product.name = QStringLiteral("Lanche especial %1").arg(p);
            product.price = 10 + p;
            product.categoryId = food.id;
            products.append(product);
        }
        state.replaceBackupCatalogData({food}, products, {});
        QCoro::waitFor(state.openCashSession(std::nullopt, 0, QString()));
        OrdersStateFacade::CreateOrderArgs args;
        args.label = QStringLiteral("1");
        order = state.createGenericOrderFromGarcom(args);
        for (int i = 0; i < lines; ++i) {
            OrdersStateFacade::AddItemArgs add;
            add.orderId = order->id;
            add.productId = QStringLiteral("p%1").arg(i % 10);
            add.quantity = 1 + i % 3;
            add.note = QStringLiteral("linha %1").arg(i); // every line its own
            QCoro::waitFor(state.addItemToGenericOrderFromGarcom(add));
        }
        // Lets events queued by the setup run now rather than inside the first timed refresh.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

void BM_TicketRefreshOneLineChanged(benchmark::State& run)
{
    TicketBench bench(int(run.range(0)));
    ui::OrderTicketScreen::Options options;
    options.order = bench.order;
    AppState* state = &bench.state;
    const QString id = bench.order->id;
    options.loadItems = [state, id] { return state->genericOrderItems().value(id); };
    options.desktopMode = true;
    options.clearMarksAfterMs = 10 * 60 * 1000; // no clearing inside the run
    ui::OrderTicketScreen screen(bench.scope, std::move(options));
    screen.resize(900, 700);
    screen.show();
    QCoreApplication::processEvents();
    // The middle line, counted from zero: 10 of 20, 100 of 200.
    const int index = int(run.range(0)) / 2;
    int quantity = 5;
    for (auto _ : run) {
        run.PauseTiming();
        const auto line = state->genericOrderItems().value(id).at(index);
        auto changed = line;
        // Both middle lines were added with quantity 2; the rounds then write 4, 5, 4, 5, so none
        // repeats the quantity already there.
        changed.quantity = quantity++ % 2 ? 4 : 5;
        QCoro::waitFor(state->updateGenericOrderItemQuantity(id, line, changed, index));
        // Taken after the update returns, with the clock stopped. The loop below ends only when
        // the count moves on, so it needs the event to be still undelivered here.
        const int heard = screen.orderEventsHeard();
        run.ResumeTiming();
        while (screen.orderEventsHeard() == heard)
            QCoreApplication::processEvents();
        // processEvents alone can leave deferred deletes queued when no outer event loop runs;
        // sending them here counts their cost and keeps discarded objects from piling up between
        // rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_TicketRefreshOneLineChanged)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
