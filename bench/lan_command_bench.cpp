// The waiters' network under load: 20 approved waiters and 60 open orders on one host over 127.0.0.1.
// - send-to-ack latency of add_item, the waiters sending in turn, against a bare WebSocket echo round trip
//   measured in the same run;
// - all 20 sending together: how long a command waits in the one queue;
// - frames and bytes one waiter receives per change, and the host's CPU per change.
// The terminals run on a thread of their own, so the main thread's CPU time is the host's (and its state's).

#include "lan_bench_host.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWebSocketServer>

using namespace mesavo;
using namespace mesavo::bench;

namespace {

constexpr int kWaiters = kBenchWaiters;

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

struct Setup : LanBenchHost {
    QWebSocketServer echoServer{QStringLiteral("echo"), QWebSocketServer::NonSecureMode};
    Echo* echo = nullptr;

    Setup()
        : LanBenchHost(kWaiters)
    {
        echo = new Echo;
        echo->moveToThread(&thread);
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
    ~Setup() { QMetaObject::invokeMethod(echo, [e = echo] { delete e; }, Qt::BlockingQueuedConnection); }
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
