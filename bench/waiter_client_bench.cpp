// The waiter terminal's client:
// - a menu_list of 2,000 products through the client (frame handling and cache), the menu sync's parse,
//   the apply into a state and the product cache, against a bare JSON parse of the same text;
// - the customer search's filter over 5,000 customers against 500 (nine keystrokes each).

#include "cloud/secret_store.h"
#include "lan/client/garcom_ticket_menu_sync.h"
#include "lan/client/local_net_client.h"
#include "lan/client/waiter_pin_store.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "waiter/waiter_customer_search_modal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace mesavo;
using namespace mesavo::lan;

namespace {

QString menuText(int products)
{
    QList<Category> categories;
    for (int c = 0; c < 20; ++c) {
        Category cat;
        cat.id = QStringLiteral("c%1").arg(c);
        cat.name = QStringLiteral("Categoria %1").arg(c);
        cat.sortOrder = c;
        categories.append(cat);
    }
    QList<Product> list;
    for (int i = 0; i < products; ++i) {
        Product p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = QStringLiteral("Produto número %1").arg(i);
        p.price = 10 + i % 17;
        p.categoryId = QStringLiteral("c%1").arg(i % 20);
        p.stockTracking = i % 3 == 0;
        p.stock = i % 50;
        p.quickNotes = {QStringLiteral("sem cebola"), QStringLiteral("bem passado")};
        list.append(p);
    }
    QList<ProductionSector> sectors{{QStringLiteral("kitchen"), QStringLiteral("Cozinha"), 0, true}};
    return LocalNetProtocol::encodeMenuList(categories, list, MenuProductForm::full, sectors, MenuConfig{});
}

struct MenuSetup {
    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath(QStringLiteral("terminal.sqlite"))};
    PreferenceStore stateStore{dir.filePath(QStringLiteral("state.sqlite"))};
    cloud::MemorySecretStore secrets;
    LocalNetClient client{prefs, std::make_shared<WaiterPinStore>(secrets),
                          std::make_shared<FixedNetInterfaceSource>(QList<LocalNetInterface>{})};
    std::unique_ptr<AppState> state;
    QString text = menuText(2000);

    MenuSetup()
    {
        state = std::make_unique<AppState>(stateStore, AppStatePorts{});
        QCoro::waitFor(state->initialize());
    }
};

void BM_MenuListThroughClient(benchmark::State& s)
{
    MenuSetup setup;
    GarcomTicketProductCache cache;
    const auto& sync = GarcomTicketMenuSyncService::instance();
    for (auto _ : s) {
        setup.client.handleFrameForTest(setup.text);
        const auto snapshot = sync.parse(*setup.client.cachedMenu());
        sync.applyToAppState(*setup.state, snapshot);
        sync.updateCache(cache, snapshot);
        benchmark::DoNotOptimize(cache.size());
        QCoreApplication::processEvents(); // the streams' deliveries
    }
}

void BM_MenuListBareParse(benchmark::State& s)
{
    const std::string text = menuText(2000).toStdString();
    for (auto _ : s) {
        auto parsed = json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
}

void BM_CustomerFilter(benchmark::State& s)
{
    const int n = int(s.range(0));
    QList<Json> customers;
    for (int i = 0; i < n; ++i)
        customers.append(Json{{"i", std::to_string(i)},
                              {"n", "Cliente " + std::to_string(i)},
                              {"a", "Rua " + std::to_string(i % 97) + ", " + std::to_string(i)},
                              {"p", "11 9" + std::to_string(10000 + i)}});
    ui::WaiterCustomerListModel model(customers);
    for (auto _ : s) {
        for (const char* q : {"r", "ru", "rua", "rua ", "rua 1", "rua 12", "c", "cli", "91"})
            model.setQuery(QString::fromLatin1(q));
        benchmark::DoNotOptimize(model.foundCount());
    }
}

} // namespace

BENCHMARK(BM_MenuListThroughClient)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MenuListBareParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CustomerFilter)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
