#pragma once

// A desktop host under load for the waiters' network benchmarks: 40 products, an open cash session and 60
// open orders in a state on the main thread, its host on 127.0.0.1, and plain WebSocket terminals on a
// thread of their own, approved. The main thread's CPU time is the host's (and its state's).

#include "lan/local_net_host_binding.h"
#include "lan/local_net_protocol.h"
#include "lan/local_net_service.h"
#include "models/clock.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <vector>

namespace mesavo::bench {

constexpr int kBenchWaiters = 20;
constexpr int kBenchOpenOrders = 60;

class NoPins : public lan::LocalNetPinStore {
public:
    QCoro::Task<QString> readPin() override { co_return QString(); }
    QCoro::Task<void> writePin(QString) override { co_return; }
};
class NoKeepAwake : public lan::KeepAwake {
public:
    void acquire(const lan::LogSink&) override {}
    void release() override {}
    bool held() const override { return false; }
};
class NoNotifier : public lan::HostNotifier {
public:
    void show(const QString&, const QString&, const QList<lan::NotificationButton>&) override {}
};

inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline qint64 nowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Wakes the main thread, which sleeps in its event loop while it waits. Set by main.
inline QObject* g_waker = nullptr;
inline void wakeHost() { QMetaObject::invokeMethod(g_waker, [] {}, Qt::QueuedConnection); }

template <typename Pred>
void spinUntil(Pred pred)
{
    while (!pred())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Plain terminals, on their own thread. Counters are read from the main thread.
class PlainTerminals : public QObject {
public:
    std::atomic<int> acks[kBenchWaiters]{};
    std::atomic<int> connected{0};
    std::atomic<qint64> framesOfLast{0};
    std::atomic<qint64> framesOfAll{0}; // every terminal's, to tell when their thread has caught up
    std::atomic<qint64> lastAckNs[kBenchWaiters]{}; // steady clock, when the terminal read its ack
    std::atomic<qint64> bytesOfLast{0};

    void open(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* s = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            m_sockets.append(s);
            QObject::connect(s, &QWebSocket::textMessageReceived, this, [this, i, s, count](const QString& text) {
                ++framesOfAll;
                if (i == count - 1) {
                    ++framesOfLast;
                    bytesOfLast += text.toUtf8().size();
                }
                // Every host frame starts with its type; one terminal per device would parse them all, 20 on
                // one thread must not, or their parsing becomes what is measured.
                const auto type = [&](const char* name) {
                    return text.startsWith(QLatin1String("{\"type\":\"") + QLatin1String(name) + u'"');
                };
                if (type("hello"))
                    s->sendTextMessage(lan::LocalNetProtocol::encodeHelloClient(
                        std::nullopt, QStringLiteral("W%1").arg(i), QStringLiteral("dev-%1").arg(i)));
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

struct LanBenchHost {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppState> state;
    std::unique_ptr<lan::LocalNetService> host;
    std::unique_ptr<lan::LocalNetHostBinding> binding;
    QStringList orderIds;
    QThread thread; // the terminals'
    PlainTerminals* terminals = nullptr;
    int plainCount = 0;

    // Starts the host and opens plainCount plain terminals, each approved once it asks.
    explicit LanBenchHost(int plain)
        : plainCount(plain)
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

        lan::LocalNetServiceDeps deps;
        deps.preferences = store.get();
        deps.pinStore = std::make_shared<NoPins>();
        deps.keepAwake = std::make_shared<NoKeepAwake>();
        deps.notifier = std::make_shared<NoNotifier>();
        lan::LocalNetServiceConfig config;
        config.listenAddress = QHostAddress::LocalHost;
        host = std::make_unique<lan::LocalNetService>(deps, config);
        binding = std::make_unique<lan::LocalNetHostBinding>(*host, *store);
        AppStatePorts ports;
        ports.lanHost = [this]() -> std::shared_ptr<LanHostPort> {
            return binding ? std::shared_ptr<LanHostPort>(binding.get(), [](LanHostPort*) {}) : nullptr;
        };
        state = std::make_unique<AppState>(*store, ports);
        QCoro::waitFor(state->initialize());
        binding->setAppState(state.get());
        for (int i = 0; i < kBenchOpenOrders; ++i) {
            OrdersStateFacade::CreateOrderArgs args;
            args.label = QStringLiteral("Mesa %1").arg(i + 1);
            orderIds.append(state->createGenericOrderFromGarcom(args)->id);
        }
        QCoro::waitFor(host->start(0, true));

        terminals = new PlainTerminals;
        terminals->moveToThread(&thread);
        thread.start();
        const quint16 port = host->port();
        QMetaObject::invokeMethod(terminals, [t = terminals, port, plain] { t->open(port, plain); }, Qt::QueuedConnection);
        spinUntil([&] { return terminals->connected.load() == plain; });
        approveWaiting();
    }
    ~LanBenchHost()
    {
        QMetaObject::invokeMethod(terminals, [t = terminals] { delete t; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    void approveWaiting()
    {
        for (const auto& client : host->getClients())
            if (client.state == GarcomConnectionState::pending)
                QCoro::waitFor(host->approveClient(client.id));
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
    }

    // An add_item frame; with a device id, as a terminal of this system sends it, the host also answers the
    // device with order_updated_ack.
    QString addItem(int n, const QString& deviceId = {}) const
    {
        lan::AddItemFields f;
        f.orderId = orderIds[n % kBenchOpenOrders];
        f.productId = QStringLiteral("p%1").arg(1 + n % 40);
        f.deviceId = deviceId;
        return lan::LocalNetProtocol::encodeAddItem(f);
    }
    void send(int waiter, const QString& frame)
    {
        QMetaObject::invokeMethod(terminals, [t = terminals, waiter, frame] { t->send(waiter, frame); }, Qt::QueuedConnection);
    }
};

} // namespace mesavo::bench
