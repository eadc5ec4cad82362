// The waiter terminal's client:
// - a menu_list of 2,000 products through the client (frame handling and cache), the menu sync's parse,
//   the apply into a state and the product cache, against a bare JSON parse of the same text;
// - add_item send-to-ack through the real client, one of 20 waiters on a host with 60 open orders, against
//   a plain WebSocket terminal of the same host sending the same frame, in the same run;
// - the customer search's filter over 5,000 customers against 500 (nine keystrokes each).

#include "l10n/app_localizations_lookup.h"
#include "lan_bench_host.h"

#include "cloud/secret_store.h"
#include "lan/client/garcom_ticket_menu_sync.h"
#include "lan/client/local_net_client.h"
#include "lan/client/waiter_pin_store.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "waiter/waiter_customer_search_modal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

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
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    ui::WaiterCustomerListModel model(*l10n, customers);
    for (auto _ : s) {
        for (const char* q : {"r", "ru", "rua", "rua ", "rua 1", "rua 12", "c", "cli", "91"})
            model.setQuery(QString::fromLatin1(q));
        benchmark::DoNotOptimize(model.foundCount());
    }
}

// The real client, on a thread of its own so that its reading of the host's pushes never delays a plain
// terminal's send.
class RealTerminal : public QObject {
public:
    std::atomic<int> acks{0};
    std::atomic<qint64> lastAckNs{0};
    std::atomic<bool> pending{false};
    std::atomic<bool> connected{false};
    qint64 deliveries = 0; // the client's order and detail streams, read on its own thread

    void open(quint16 port)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath(QStringLiteral("terminal.sqlite")));
        m_client = std::make_unique<LocalNetClient>(*m_prefs, std::make_shared<WaiterPinStore>(m_secrets),
                                                    std::make_shared<FixedNetInterfaceSource>(QList<LocalNetInterface>{}));
        QObject::connect(m_client.get(), &LocalNetClient::statusChanged, this, [this](GarcomClientStatus status) {
            pending = status == GarcomClientStatus::pendingApproval;
            connected = status == GarcomClientStatus::connected;
            bench::wakeHost();
        });
        QObject::connect(m_client.get(), &LocalNetClient::orderDetailReceived, this, [this] { ++deliveries; });
        QObject::connect(m_client.get(), &LocalNetClient::ordersChanged, this, [this] { ++deliveries; });
        auto connecting = m_client->connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("Real"), QString(), port);
        Q_UNUSED(connecting); // runs on; its end is seen through the status
    }
    void addItem(const QString& orderId, const QString& productId)
    {
        AddItemRequest request;
        request.orderId = orderId;
        request.productId = productId;
        const LocalNetCommandTicket ticket = m_client->requests().addItemToOrder(request);
        auto waiting = awaitAck(this, ticket.answer);
        Q_UNUSED(waiting);
    }
    void close() { m_client.reset(); }

private:
    static QCoro::Task<> awaitAck(RealTerminal* self, std::shared_ptr<LocalNetCommandWaiter> answer)
    {
        auto waited = LocalNetCommandWaiter::wait(answer, std::chrono::seconds(5));
        const auto got = co_await std::move(waited);
        if (got && got->success) {
            self->lastAckNs = bench::nowNs();
            ++self->acks;
            bench::wakeHost();
        }
    }

    cloud::MemorySecretStore m_secrets;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<LocalNetClient> m_client;
};

struct AddItemSetup : bench::LanBenchHost {
    QThread realThread;
    RealTerminal* real = nullptr;

    AddItemSetup()
        : LanBenchHost(bench::kBenchWaiters - 1)
    {
        real = new RealTerminal;
        real->moveToThread(&realThread);
        realThread.start();
        const quint16 port = host->port();
        QMetaObject::invokeMethod(real, [r = real, port] { r->open(port); }, Qt::QueuedConnection);
        // Approved once its hello has made it wait, not merely once its socket is open.
        bench::spinUntil([&] { return real->pending.load(); });
        approveWaiting();
        bench::spinUntil([&] { return real->connected.load(); });
    }
    ~AddItemSetup()
    {
        QMetaObject::invokeMethod(real, [r = real] { r->close(); delete r; }, Qt::BlockingQueuedConnection);
        realThread.quit();
        realThread.wait();
    }

    qint64 realDeliveries()
    {
        qint64 n = 0;
        QMetaObject::invokeMethod(real, [r = real, &n] { n = r->deliveries; }, Qt::BlockingQueuedConnection);
        return n;
    }
    // Lets the pushes of a change reach every terminal before the next one: settled once neither the plain
    // terminals nor the real client (which reads more slowly: it parses every detail) have taken in a frame
    // for 3 ms.
    void settle()
    {
        QElapsedTimer quiet;
        quiet.start();
        qint64 seen = terminals->framesOfAll.load() + realDeliveries();
        while (quiet.elapsed() < 3) {
            QTimer::singleShot(1, bench::g_waker, [] {});
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (const qint64 now = terminals->framesOfAll.load() + realDeliveries(); now != seen) {
                seen = now;
                quiet.restart();
            }
        }
    }
};

std::unique_ptr<AddItemSetup>& addItemSetupSlot()
{
    static std::unique_ptr<AddItemSetup> s;
    return s;
}
AddItemSetup& addItemSetup()
{
    if (!addItemSetupSlot())
        addItemSetupSlot() = std::make_unique<AddItemSetup>();
    return *addItemSetupSlot();
}

// Both terminals in turn, one command each per iteration: the host's orders grow with every item added,
// so measuring one terminal's run after the other's would time the second on larger orders.
void BM_AddItemSendToAck(benchmark::State& st)
{
    auto& s = addItemSetup();
    std::vector<double> plainUs;
    std::vector<double> realUs;
    int n = 0;
    for (auto _ : st) {
        const int waiter = n % (bench::kBenchWaiters - 2); // the last plain terminal only listens
        const int plainBefore = s.terminals->acks[waiter].load();
        // The frame a terminal of this system sends, device id included, so the host does the same work.
        const QString frame = s.addItem(n, QStringLiteral("dev-%1").arg(waiter));
        qint64 sentNs = bench::nowNs();
        s.send(waiter, frame);
        bench::spinUntil([&] { return s.terminals->acks[waiter].load() > plainBefore; });
        plainUs.push_back(double(s.terminals->lastAckNs[waiter].load() - sentNs) / 1000.0);
        s.settle();

        const int realBefore = s.real->acks.load();
        const QString orderId = s.orderIds[n % bench::kBenchOpenOrders];
        const QString productId = QStringLiteral("p%1").arg(1 + n % 40);
        sentNs = bench::nowNs();
        QMetaObject::invokeMethod(s.real, [r = s.real, orderId, productId] { r->addItem(orderId, productId); },
                                  Qt::QueuedConnection);
        bench::spinUntil([&] { return s.real->acks.load() > realBefore; });
        realUs.push_back(double(s.real->lastAckNs.load() - sentNs) / 1000.0);
        s.settle();
        ++n;
    }
    const double plain = bench::percentile(plainUs, 0.5);
    const double real = bench::percentile(realUs, 0.5);
    st.counters["plain_median_us"] = plain;
    st.counters["real_median_us"] = real;
    st.counters["real_per_plain"] = plain > 0 ? real / plain : 0.0;
    st.counters["plain_p99_us"] = bench::percentile(plainUs, 0.99);
    st.counters["real_p99_us"] = bench::percentile(realUs, 0.99);
}

} // namespace

BENCHMARK(BM_AddItemSendToAck)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuListThroughClient)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MenuListBareParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CustomerFilter)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QObject waker;
    bench::g_waker = &waker;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    addItemSetupSlot().reset(); // before the application object goes
    return 0;
}
