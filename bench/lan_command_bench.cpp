// The waiters' network under load: 20 approved waiters and 60 open orders on one host over 127.0.0.1.
// - send-to-ack latency of add_item, the waiters sending in turn, against a bare WebSocket echo round trip
//   measured in the same run;
// - all 20 sending together: how long a command waits in the one queue;
// - frames and bytes one waiter receives per change, and the host's CPU per change.
// The terminals run on a thread of their own, so the main thread's CPU time is the host's (and its state's).

#include "lan/local_net_host_binding.h"
#include "lan/local_net_protocol.h"
#include "lan/local_net_service.h"
#include "models/clock.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>

using namespace mesavo;
using namespace mesavo::lan;

namespace {

constexpr int kWaiters = 20;
constexpr int kOpenOrders = 60;

class NoPins : public LocalNetPinStore {
public:
    QCoro::Task<QString> readPin() override { co_return QString(); }
    QCoro::Task<void> writePin(QString) override { co_return; }
};
class NoKeepAwake : public KeepAwake {
public:
    void acquire(const LogSink&) override {}
    void release() override {}
    bool held() const override { return false; }
};
class NoNotifier : public HostNotifier {
public:
    void show(const QString&, const QString&, const QList<NotificationButton>&) override {}
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

qint64 nowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Wakes the host's thread, which sleeps in its event loop while it waits.
QObject* g_waker = nullptr;
void wakeHost() { QMetaObject::invokeMethod(g_waker, [] {}, Qt::QueuedConnection); }

// The terminals, on their own thread. Counters are read from the main thread.
class Terminals : public QObject {
public:
    std::atomic<int> acks[kWaiters]{};
    std::atomic<int> connected{0};
    std::atomic<qint64> framesOfLast{0};
    std::atomic<qint64> framesOfAll{0}; // every terminal's, to tell when their thread has caught up
    std::atomic<qint64> lastAckNs[kWaiters]{}; // steady clock, when the terminal read its ack
    std::atomic<qint64> bytesOfLast{0};

    void open(quint16 port)
    {
        for (int i = 0; i < kWaiters; ++i) {
            auto* s = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            m_sockets.append(s);
            QObject::connect(s, &QWebSocket::textMessageReceived, this, [this, i, s](const QString& text) {
                ++framesOfAll;
                if (i == kWaiters - 1) {
                    ++framesOfLast;
                    bytesOfLast += text.toUtf8().size();
                }
                // Every host frame starts with its type; one terminal per device would parse them all, 20 on
                // one thread must not, or their parsing becomes what is measured.
                const auto type = [&](const char* name) {
                    return text.startsWith(QLatin1String("{\"type\":\"") + QLatin1String(name) + u'"');
                };
                if (type("hello"))
                    s->sendTextMessage(LocalNetProtocol::encodeHelloClient(std::nullopt, QStringLiteral("W%1").arg(i),
                                                                           QStringLiteral("dev-%1").arg(i)));
                else if (type("pending_approval"))
                    ++connected, wakeHost();
                else if (type("ack") && !text.contains(QLatin1String("conectado"))) {
                    lastAckNs[i] = nowNs();
                    ++acks[i];
                    wakeHost();
                }
            });
            s->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        }
    }
    void send(int waiter, const QString& frame) { m_sockets[waiter]->sendTextMessage(frame); }

private:
    QList<QWebSocket*> m_sockets;
};

// A bare echo on the host's thread and one client on the terminals' thread.
class Echo : public QObject {
public:
    std::atomic<int> echoes{0};
    QWebSocket* client = nullptr;
    void open(quint16 port)
    {
        client = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        QObject::connect(client, &QWebSocket::textMessageReceived, this, [this](const QString&) {
            ++echoes;
            wakeHost();
        });
        client->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
};

template <typename Pred>
void spinUntil(Pred pred)
{
    while (!pred())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppState> state;
    std::unique_ptr<LocalNetService> host;
    std::unique_ptr<LocalNetHostBinding> binding;
    QStringList orderIds;
    QThread thread;
    Terminals* terminals = nullptr;
    QWebSocketServer echoServer{QStringLiteral("echo"), QWebSocketServer::NonSecureMode};
    Echo* echo = nullptr;

    Setup()
    {
        store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.sqlite")));
        QList<Product> products;
        for (int k = 1; k <= 40; ++k) {
            Product p;
            p.id = QStringLiteral("p%1").arg(k);
            p.name = QStringLiteral("Produto %1").arg(k);
            p.price = 10 + k;
            products.append(p);
        }
        SharedPrefsCatalogPersistence(*store).saveProducts(products);
        CashSession session;
        session.id = QStringLiteral("cash_1");
        session.openedAt = Clock::now();
        CashSessionsRepository(*store).save({session});

        LocalNetServiceDeps deps;
        deps.preferences = store.get();
        deps.pinStore = std::make_shared<NoPins>();
        deps.keepAwake = std::make_shared<NoKeepAwake>();
        deps.notifier = std::make_shared<NoNotifier>();
        LocalNetServiceConfig config;
        config.listenAddress = QHostAddress::LocalHost;
        host = std::make_unique<LocalNetService>(deps, config);
        binding = std::make_unique<LocalNetHostBinding>(*host, *store);
        AppStatePorts ports;
        ports.lanHost = [this]() -> std::shared_ptr<LanHostPort> {
            return binding ? std::shared_ptr<LanHostPort>(binding.get(), [](LanHostPort*) {}) : nullptr;
        };
        state = std::make_unique<AppState>(*store, ports);
        QCoro::waitFor(state->initialize());
        binding->setAppState(state.get());
        for (int i = 0; i < kOpenOrders; ++i) {
            OrdersStateFacade::CreateOrderArgs args;
            args.label = QStringLiteral("Mesa %1").arg(i + 1);
            orderIds.append(state->createGenericOrderFromGarcom(args)->id);
        }
        QCoro::waitFor(host->start(0, true));

        terminals = new Terminals;
        echo = new Echo;
        terminals->moveToThread(&thread);
        echo->moveToThread(&thread);
        thread.start();
        const quint16 port = host->port();
        QMetaObject::invokeMethod(terminals, [t = terminals, port] { t->open(port); }, Qt::QueuedConnection);
        spinUntil([&] { return terminals->connected.load() == kWaiters; });
        for (const auto& client : host->getClients())
            QCoro::waitFor(host->approveClient(client.id));
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();

        echoServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&echoServer, &QWebSocketServer::newConnection, [this] {
            while (auto* s = echoServer.nextPendingConnection())
                QObject::connect(s, &QWebSocket::textMessageReceived, s, [s](const QString& t) { s->sendTextMessage(t); });
        });
        const quint16 echoPort = echoServer.serverPort();
        QMetaObject::invokeMethod(echo, [e = echo, echoPort] { e->open(echoPort); }, Qt::QueuedConnection);
        while (!(echo->client && echo->client->state() == QAbstractSocket::ConnectedState))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~Setup()
    {
        QMetaObject::invokeMethod(terminals, [t = terminals] { delete t; }, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(echo, [e = echo] { delete e; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    QString addItem(int n) const
    {
        AddItemFields f;
        f.orderId = orderIds[n % kOpenOrders];
        f.productId = QStringLiteral("p%1").arg(1 + n % 40);
        return LocalNetProtocol::encodeAddItem(f);
    }
    void send(int waiter, const QString& frame)
    {
        QMetaObject::invokeMethod(terminals, [t = terminals, waiter, frame] { t->send(waiter, frame); }, Qt::QueuedConnection);
    }
};

std::unique_ptr<Setup>& setupSlot()
{
    static std::unique_ptr<Setup> s;
    return s;
}
Setup& setup()
{
    if (!setupSlot())
        setupSlot() = std::make_unique<Setup>();
    return *setupSlot();
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_EchoRoundTrip(benchmark::State& st)
{
    auto& s = setup();
    std::vector<double> us;
    for (auto _ : st) {
        const int before = s.echo->echoes.load();
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(s.echo, [e = s.echo] { e->client->sendTextMessage(QStringLiteral("{\"type\":\"ping\"}")); },
                                  Qt::QueuedConnection);
        spinUntil([&] { return s.echo->echoes.load() > before; });
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    st.counters["median_us"] = percentile(us, 0.5);
    st.counters["p99_us"] = percentile(us, 0.99);
}

void BM_AddItemInTurn(benchmark::State& st)
{
    auto& s = setup();
    std::vector<double> us;
    int n = 0;
    qint64 frames = 0, bytes = 0;
    const double cpuStart = threadCpuSeconds();
    for (auto _ : st) {
        const int waiter = n % (kWaiters - 1); // the last waiter only listens
        const int before = s.terminals->acks[waiter].load();
        const QString frame = s.addItem(n++);
        const qint64 f0 = s.terminals->framesOfLast.load(), b0 = s.terminals->bytesOfLast.load();
        const qint64 sentNs = nowNs();
        s.send(waiter, frame);
        spinUntil([&] { return s.terminals->acks[waiter].load() > before; });
        us.push_back(double(s.terminals->lastAckNs[waiter].load() - sentNs) / 1000.0);
        // Let the pushes of this change reach every terminal before the next one: the 20 terminals share one
        // thread here, and a send queued behind another terminal's reading would be measured as host latency.
        // Settled once no terminal has read a frame for 3 ms (their thread may lag behind the host's writes).
        QElapsedTimer quiet;
        quiet.start();
        qint64 seen = s.terminals->framesOfAll.load();
        while (quiet.elapsed() < 3) {
            QTimer::singleShot(1, g_waker, [] {});
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (const qint64 now = s.terminals->framesOfAll.load(); now != seen) {
                seen = now;
                quiet.restart();
            }
        }
        frames += s.terminals->framesOfLast.load() - f0;
        bytes += s.terminals->bytesOfLast.load() - b0;
    }
    const double cpu = threadCpuSeconds() - cpuStart;
    st.counters["median_us"] = percentile(us, 0.5);
    st.counters["p99_us"] = percentile(us, 0.99);
    st.counters["frames_per_waiter_per_change"] = double(frames) / double(st.iterations());
    st.counters["bytes_per_waiter_per_change"] = double(bytes) / double(st.iterations());
    st.counters["host_cpu_us_per_change"] = cpu * 1e6 / double(st.iterations());
}

void BM_AddItemAllTogether(benchmark::State& st)
{
    auto& s = setup();
    std::vector<double> lastUs, meanUs;
    int n = 0;
    for (auto _ : st) {
        int before[kWaiters];
        for (int w = 0; w < kWaiters; ++w)
            before[w] = s.terminals->acks[w].load();
        std::vector<double> done(kWaiters, -1);
        const qint64 sentNs = nowNs();
        for (int w = 0; w < kWaiters; ++w)
            s.send(w, s.addItem(n++));
        int remaining = kWaiters;
        spinUntil([&] {
            for (int w = 0; w < kWaiters; ++w)
                if (done[w] < 0 && s.terminals->acks[w].load() > before[w]) {
                    done[w] = double(s.terminals->lastAckNs[w].load() - sentNs) / 1000.0;
                    --remaining;
                }
            return remaining == 0;
        });
        double sum = 0;
        for (double d : done)
            sum += d;
        meanUs.push_back(sum / kWaiters);
        lastUs.push_back(*std::max_element(done.begin(), done.end()));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    st.counters["mean_send_to_ack_us"] = percentile(meanUs, 0.5);
    st.counters["last_ack_us"] = percentile(lastUs, 0.5);
}

} // namespace

BENCHMARK(BM_EchoRoundTrip)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddItemInTurn)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddItemAllTogether)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QObject waker;
    g_waker = &waker;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setupSlot().reset(); // before the application object goes
    return 0;
}
