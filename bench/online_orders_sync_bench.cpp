// The online order receiver's sync on the desktop's state, against the loopback fake: 20 online records (5
// awaiting, 15 imported, 5 of those closed locally) on a state of 1,000 and of 100,000 stored orders, the
// closed ones of the history filed over a year of closed cash sessions (30 open ones today). Timed:
// a sync that follows a local order change (the closed online orders asked for again) and a sync with
// nothing changed; the bytes the latter writes; and the completion queue's file after 36,500 closed online
// orders (a hundred a day for a year).
//
// Figures (Release, clang 16, 8 cores shared with other builds, medians of 15): after a local change 6.56 ms
// with 1,000 orders and 3.68 ms with 100,000; nothing changed 1.45 ms and 2.69 ms (1.86 times); no bytes written.
// Those runs left the first desktop's 20 records on the fake, so the second desktop listed and imported 40,
// and the wait after a local change slept a millisecond at each turn of the loop. Each desktop on its own
// records, the wait ended where the sync ends (Release, 15 cores at a load of 5, medians of 30, three runs):
// after a local change 1.59-2.25 ms and 2.13-2.47 ms (0.95-1.56 times); nothing changed 1.65-2.10 ms and
// 2.12-2.44 ms (1.02-1.48 times). Whichever size was measured second ran slower, and the 100,000 orders were
// built and saved in the heap the sync then ran in. Each size now runs in a process of its own on a store
// another process wrote (three runs, load under 1): after a local change 1.55-1.98 ms and 1.68-1.84 ms
// (0.93-1.10 times); nothing changed 1.57-1.88 ms and 1.61-1.67 ms (0.87-1.06 times).

#include "core/online/online_orders_fixture.h"
#include "core/printing/fake_printing.h"
#include "core/state/orders/order_engine_fixture.h"

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "online/online_order_alert_port.h"
#include "online/online_orders_runtime.h"
#include "printing/database_service.h"
#include "state/orders/orders_repository.h"
#include "state/store/record_repositories.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace mesavo;
using Json = nlohmann::ordered_json;

class QuietAlerts : public online::OnlineOrderAlertPort {
public:
    void announce(QString, QString, qint64) override {}
    QCoro::Task<> end(QString) override { co_return; }
};

// The online tests' fixture outside a test: the fake, its authority, the functions client and the account.
class SyncBench : public test::OnlineOrdersFixture {
public:
    void TestBody() override {}
    void start()
    {
        SetUpTestSuite();
        SetUp();
        account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
        // Each measured desktop takes receiving over from the one measured before it.
        server.setReceiverSilence(std::chrono::milliseconds(1));
        // The tests' short limits would fail a link or a sync that waits behind a large state's own work.
        functions->setTimeout(std::chrono::seconds(120));
    }
    void stop()
    {
        for (auto& s : states)
            s->dispose();
        states.clear();
        TearDown();
    }

    // The history of a desktop of `stored` orders whose `online` last ones came in online (the first
    // `closedOnline` of those closed), written into `store`.
    void writeHistory(PreferenceStore& store, const QString& name, int stored, int online, int closedOnline)
    {
        prefix = name;
        test::seedEngineStore(store);
        QList<GenericOrderPtr> orders;
        OrderItemsById items;
        // The history before the online orders fills the year before the open session's day, filed under one
        // closed session a day; its last 30 orders and the online ones are today's, in the open "cash_1".
        const LocalDateTime today = LocalDateTime::fromParts(2026, 3, 7);
        const LocalDateTime yearStart = today.addDays(-365);
        const int history = stored - online;
        const int openHistory = std::min(history, 30);
        QList<CashSession> sessions;
        for (int d = 0; d < 365 && history > openHistory; ++d) {
            CashSession day;
            day.id = QStringLiteral("day_%1").arg(d);
            day.openedAt = yearStart.addDays(d);
            day.closedAt = yearStart.addDays(d + 1) - std::chrono::minutes(1);
            day.closingAmount = 0;
            day.closingCounted = true;
            sessions.append(day);
        }
        sessions.append(CashSessionsRepository(store).load());
        CashSessionsRepository(store).save(sessions);
        for (int i = 0; i < stored; ++i) {
            const int onlineIndex = i - history;
            const bool past = i < history - openHistory;
            const bool closed = onlineIndex < 0 ? past : onlineIndex < closedOnline;
            const LocalDateTime created =
                past ? yearStart + std::chrono::seconds(qint64(i) * 365 * 86400 / (history - openHistory))
                     : today + std::chrono::hours(8) + std::chrono::seconds(i - (history - openHistory));
            auto order = std::make_shared<GenericOrder>(QStringLiteral("order_%1").arg(i), QStringLiteral("Mesa %1").arg(i % 40),
                                                        GenericOrderType::delivery,
                                                        closed ? GenericOrderStatus::closed : GenericOrderStatus::open, std::nullopt,
                                                        created);
            order->cashSessionId =
                past ? QStringLiteral("day_%1").arg((created.startOfDay() - yearStart) / std::chrono::days(1)) : QStringLiteral("cash_1");
            if (closed)
                order->closedAt = order->createdAt + std::chrono::minutes(30);
            if (onlineIndex >= 0) {
                order->sourceReference = QStringLiteral("online:") + onlineId(onlineIndex);
                order->onlineStatus = QStringLiteral("preparing");
            }
            GenericOrderItem line;
            line.productId = QStringLiteral("burger");
            line.quantity = 1;
            line.unitPrice = 25;
            items.insert(order->id, {line});
            orders.append(order);
        }
        OrdersRepository(store).saveNow(orders, items);
    }

    // A state of `stored` orders whose `online` last ones came in online (the first `closedOnline` of those
    // closed), its runtime started and receiving. `written`: a store another process wrote that way, opened
    // as the program opens its folder (this process then never held the whole history).
    online::OnlineOrdersService& receiver(const QString& name, int stored, int online, int closedOnline,
                                          const QString& written = {})
    {
        prefix = name;
        for (auto& s : states)
            s->dispose();
        const QString folder = data.filePath(name);
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("prefs.sqlite"));
        if (!written.isEmpty() && !QFile::copy(written, file)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(written));
            std::exit(1);
        }
        prefs.push_back(std::make_unique<PreferenceStore>(file));
        PreferenceStore& store = *prefs.back();
        if (written.isEmpty())
            writeHistory(store, name, stored, online, closedOnline);

        secrets.push_back(std::make_unique<cloud::MemorySecretStore>());
        cloud::MemorySecretStore* secret = secrets.back().get();
        AppStatePorts ports;
        ports.onlineOrders = online::onlineOrdersRuntimeFactory([this, folder, secret, &store](AppState&) {
            online::OnlineOrdersRuntimeDeps deps;
            deps.config = receiverConfig(folder);
            deps.config.requestTimeout = deps.config.socketTimeout = std::chrono::seconds(30);
            deps.account = &account;
            deps.secrets = secret;
            deps.preferences = &store;
            deps.functions = functions.get();
            deps.printDependencies = [this] { return PrintDependencies{preferences.get(), &printLog, printers, nullptr, false, nullptr, {}}; };
            deps.alerts = std::make_shared<QuietAlerts>();
            return deps;
        });
        states.push_back(std::make_unique<AppState>(store, ports));
        AppState& state = *states.back();
        test::waitOrThrow(state.initialize());
        online::OnlineOrdersRuntime* runtime = online::onlineRuntimeOf(state);
        test::waitOrThrow(runtime->initialize());
        // The start ends without a receiver when the link did not answer in time (a loaded machine); the menu
        // tries again by itself, and the receiver comes with the link.
        test::waitForOnline([runtime] { return runtime->receiver() != nullptr; }, 180000);
        if (!runtime->receiver()) {
            std::fprintf(stderr, "%s: no receiver after three minutes (%s)\n", qPrintable(name),
                         qPrintable(runtime->menuService().status()));
            for (const QString& line : test::onlineTestLogLines())
                std::fprintf(stderr, "  %s\n", qPrintable(line));
            std::exit(1);
        }
        online::OnlineOrdersService& r = *runtime->receiver();
        settle(r);
        test::waitOrThrow(r.configure(true, std::nullopt, false));
        syncNow(r);
        syncNow(r); // the completions went in the first; this one finds the list as it stays
        return r;
    }

    QString onlineId(int i) const { return prefix + QStringLiteral("-%1").arg(i, 6, 10, QLatin1Char('0')); }

    // The 20 records of the desktop about to be made, under its own ids.
    void seedServer(const QString& name)
    {
        prefix = name;
        // The desktop measured before keeps its records: this one would list and import them too.
        server.clearOrders();
        server.clearLog();
        for (int i = 0; i < 20; ++i) {
            Json record = test::onlineOrderRecord(onlineId(i), i < 15 ? QStringLiteral("preparing") : QStringLiteral("awaiting_confirmation"));
            server.addOrder(record);
        }
    }

    AppState& lastState() { return *states.back(); }

    QString prefix;

    std::shared_ptr<test::FakePrinterPlatform> printers = std::make_shared<test::FakePrinterPlatform>();
    DatabaseService printLog{data.filePath(QStringLiteral("log.sqlite"))};
    std::vector<std::unique_ptr<PreferenceStore>> prefs;
    std::vector<std::unique_ptr<cloud::MemorySecretStore>> secrets;
    std::vector<std::unique_ptr<AppState>> states;
};

struct Figures {
    double afterChangeMs; // median
    double steadyMs;      // median
    qint64 steadyBytes;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString desktopName(int stored) { return QStringLiteral("s%1").arg(stored); }

Figures measure(SyncBench& bench, int stored, int rounds, const QString& written)
{
    const QString name = desktopName(stored);
    bench.seedServer(name);
    online::OnlineOrdersService& r = bench.receiver(name, stored, 15, 5, written);
    AppState& state = bench.lastState();
    std::vector<double> afterChange;
    std::vector<double> steady;
    qint64 bytes = 0;
    bool began = false;
    QEventLoop* waiting = nullptr;
    // A sync can start and end within one turn of the loop: its start is caught where it notifies. Its end
    // ends the wait there too (a wait that polls would add its own sleeps to every step of the sync).
    const auto listener = r.addListener([&] {
        began = began || r.syncing();
        if (waiting && began && !r.busy())
            waiting->quit();
    });
    for (int i = 0; i < rounds; ++i) {
        // A local order changed: the runtime forgets the closed online orders and syncs at once.
        QElapsedTimer clock;
        began = false;
        clock.start();
        state.orderChangesStream().add();
        if (!(began && !r.busy())) {
            QEventLoop loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            waiting = &loop;
            loop.exec();
            waiting = nullptr;
        }
        afterChange.push_back(clock.nsecsElapsed() / 1e6);

        const qint64 before = r.bytesWritten();
        clock.restart();
        test::waitOrThrow(r.sync());
        steady.push_back(clock.nsecsElapsed() / 1e6);
        bytes += r.bytesWritten() - before;
    }
    r.removeListener(listener);
    return {median(afterChange), median(steady), bytes};
}

// Each size measured in a process of its own, on a store another process wrote: a desktop opens its
// history, it never builds it. Measured in the process that had just built and saved the 100,000 orders,
// a sync ran in a heap left with their freed pieces (its allocations most of the difference), and a second
// desktop measured in one process ran slower whichever size came second.
QString runChild(const QString& program, const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, args);
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(args.join(QLatin1Char(' '))));
        std::exit(1);
    }
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

Figures measureApart(const QString& program, int stored, int rounds)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("prefs.sqlite"));
    runChild(program, {QStringLiteral("--write=%1").arg(stored), QStringLiteral("--into=") + file});
    const QStringList fields = runChild(program, {QStringLiteral("--stored=%1").arg(stored), QStringLiteral("--from=") + file,
                                                  QString::number(rounds)})
                                   .split(QLatin1Char(' '));
    if (fields.size() != 3) {
        std::fprintf(stderr, "the run over %d orders gave no figures\n", stored);
        std::exit(1);
    }
    return {fields[0].toDouble(), fields[1].toDouble(), fields[2].toLongLong()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QStringList args = app.arguments().mid(1);
    const auto option = [&args](const char* name) -> std::optional<QString> {
        const QString prefix = QStringLiteral("--%1=").arg(QLatin1String(name));
        for (const QString& arg : std::as_const(args))
            if (arg.startsWith(prefix))
                return arg.mid(prefix.size());
        return std::nullopt;
    };
    const auto write = option("write");
    const auto into = option("into");
    const auto only = option("stored");
    const auto from = option("from");
    args.removeIf([](const QString& arg) { return arg.startsWith(QLatin1String("--")); });
    const int rounds = !args.isEmpty() ? std::max(3, args.first().toInt()) : 30;
    if (write && into) {
        SyncBench bench;
        PreferenceStore store(*into);
        bench.writeHistory(store, desktopName(write->toInt()), write->toInt(), 15, 5);
        return 0;
    }
    if (only) {
        SyncBench bench;
        bench.start();
        const Figures f = measure(bench, only->toInt(), rounds, from.value_or(QString()));
        std::printf("%.4f %.4f %lld\n", f.afterChangeMs, f.steadyMs, (long long)f.steadyBytes);
        bench.stop();
        return 0;
    }
    const Figures small = measureApart(app.applicationFilePath(), 1000, rounds);
    const Figures large = measureApart(app.applicationFilePath(), 100000, rounds);
    std::printf("one sync, 20 online records, median of %d, each size in a process of its own\n", rounds);
    std::printf("  after a local change: 1,000 orders %.2f ms, 100,000 orders %.2f ms (x%.2f)\n", small.afterChangeMs,
                large.afterChangeMs, large.afterChangeMs / small.afterChangeMs);
    std::printf("  nothing changed:      1,000 orders %.2f ms, 100,000 orders %.2f ms (x%.2f)\n", small.steadyMs, large.steadyMs,
                large.steadyMs / small.steadyMs);
    std::printf("  bytes written by the unchanged syncs: %lld and %lld\n", (long long)small.steadyBytes, (long long)large.steadyBytes);

    // A year of closed online orders on one desktop: every one stays in the completion queue.
    SyncBench bench;
    bench.start();
    online::OnlineOrdersService& year = bench.receiver(QStringLiteral("year"), 36500, 36500, 36500);
    std::printf("completion queue after 36,500 closed online orders: %lld bytes\n",
                (long long)QFileInfo(year.closuresFilePath()).size());
    bench.stop();
    return 0;
}
