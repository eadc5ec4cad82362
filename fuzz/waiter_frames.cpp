// The waiters' wire on the host: each received text frame goes through LocalNetProtocol::tryDecode and the
// session loop, once on a socket that was never approved and once on an approved one, whose commands and
// queries the message handler routes and runs against a small application state (a catalogue, an open
// cash session, a table order with lines, a customer and a courier). Sockets have no connection: what the
// host writes back is dropped, what it does to the state stays.
//
// Input: frames separated by a line feed (a frame's JSON holds none outside its strings' escapes).

#include "fuzz_support.h"

#include "core/printing/fake_printing.h"
#include "lan/local_net_host_binding.h"
#include "lan/local_net_protocol.h"
#include "lan/local_net_service.h"
#include "printing/database_service.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebSocket>

namespace mesavo::lan {

class LocalNetServiceFrameProbe {
public:
    static QString attach(LocalNetService& host, QWebSocket* socket)
    {
        host.handleWebSocket(socket, QStringLiteral("192.0.2.10"));
        return host.m_peers.back()->id;
    }
    static void receive(LocalNetService& host, const QString& clientId, const QString& frame)
    {
        host.onTextFrame(clientId, frame);
    }
    // As the end of a socket does, without the socket's own signals (it is deleted right after).
    // The host may already have let a refused socket go (closed, then deleted later).
    static void forget(LocalNetService& host, const QString& clientId, QPointer<QWebSocket> socket)
    {
        if (socket)
            QObject::disconnect(socket, nullptr, &host, nullptr);
        host.cleanClientState(clientId);
        delete socket.data();
    }
};

} // namespace mesavo::lan

using namespace mesavo;
using namespace mesavo::lan;

namespace {

class NoPin : public LocalNetPinStore {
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

void seed(PreferenceStore& store)
{
    Category food{QStringLiteral("cat_food"), QStringLiteral("Lanches")};
    Category drinks{QStringLiteral("cat_drinks"), QStringLiteral("Bebidas")};
    drinks.productionDestination = ProductionPrintDestination::beverages;
    const auto product = [](const char* id, const char* name, double price, bool tracked, int stock, const char* category) {
        Product p;
        p.id = QString::fromUtf8(id);
        p.name = QString::fromUtf8(name);
        p.price = price;
        p.stockTracking = tracked;
        p.stock = stock;
        p.categoryId = QString::fromUtf8(category);
        return p;
    };
    QList<Product> products{product("burger", "X-Burger", 25, true, 10, "cat_food"),
                            product("cheese", "Queijo extra", 3, true, 20, "cat_food"),
                            product("queijo", "Queijo minas", 80, true, 2000, "cat_food"),
                            product("pizza", "Pizza", 0, false, 0, "cat_food"),
                            product("soda", "Refrigerante", 6, true, 0, "cat_drinks")};
    products[2].saleMode = ProductSaleMode::weight;
    products[3].kind = ProductKind::pizza;
    SharedPrefsCatalogPersistence catalog(store);
    catalog.saveCategoryOrders({food, drinks});
    catalog.saveProducts(products);
    CashSession session;
    session.id = QStringLiteral("cash_1");
    session.openedAt = LocalDateTime::fromParts(2026, 3, 7, 8, 0);
    session.openedBy = QStringLiteral("Ana");
    CashSessionsRepository(store).save({session});
    Customer customer;
    customer.id = QStringLiteral("1700000000000");
    customer.name = QStringLiteral("Bia");
    customer.address = QStringLiteral("Rua A");
    CustomerPersistence(store).save({customer});
    DeliveryCourier courier;
    courier.id = QStringLiteral("courier_1");
    courier.name = QStringLiteral("Caio");
    DeliveryCourierPersistence(store).save({courier});
}

// The host bound to its state. Made again after a number of inputs, so that orders the inputs created do
// not pile up and slow every snapshot down.
struct World {
    QTemporaryDir dir;
    PreferenceStore store{QStringLiteral(":memory:")};
    DatabaseService printLog{dir.filePath(QStringLiteral("print.db"))};
    std::shared_ptr<mesavo::test::FakePrinterPlatform> printers = std::make_shared<mesavo::test::FakePrinterPlatform>();
    std::unique_ptr<LocalNetService> host;
    std::unique_ptr<LocalNetHostBinding> binding;
    std::unique_ptr<AppState> state;
    int inputs = 0;

    World()
    {
        seed(store);
        LocalNetServiceDeps deps;
        deps.preferences = &store;
        deps.pinStore = std::make_shared<NoPin>();
        deps.keepAwake = std::make_shared<NoKeepAwake>();
        deps.notifier = std::make_shared<NoNotifier>();
        LocalNetServiceConfig config;
        config.refusalCloseDelay = std::chrono::milliseconds(0);
        config.wrongPinDelay = std::chrono::milliseconds(0);
        config.wrongPinMaxDelay = std::chrono::milliseconds(0);
        config.helloTimeout = std::chrono::milliseconds(0);
        host = std::make_unique<LocalNetService>(deps, config);
        LocalNetHostBindingOptions options;
        options.retryPause = std::chrono::milliseconds(0);
        options.printDependencies = [this] { return PrintDependencies{&store, &printLog, printers, nullptr, false}; };
        binding = std::make_unique<LocalNetHostBinding>(*host, store, options);
        AppStatePorts ports;
        ports.lanHost = [this]() -> std::shared_ptr<LanHostPort> {
            return binding ? std::shared_ptr<LanHostPort>(binding.get(), [](LanHostPort*) {}) : nullptr;
        };
        state = std::make_unique<AppState>(store, ports);
        QCoro::waitFor(state->initialize());
        mesavo::fuzz::drain();
        state->setEnableStockControl(true);
        binding->setAppState(state.get());
        OrdersStateFacade::CreateOrderArgs order;
        order.type = GenericOrderType::mesa;
        order.label = QStringLiteral("Mesa 1");
        order.createdBy = QStringLiteral("Servidor");
        auto created = state->ordersFacade().createGenericOrderFromGarcom(order);
        OrdersStateFacade::AddItemArgs line;
        line.orderId = created->id;
        line.productId = QStringLiteral("burger");
        line.quantity = 2;
        QCoro::waitFor(state->addItemToGenericOrderFromGarcom(line));
        mesavo::fuzz::drain();
    }

    ~World()
    {
        mesavo::fuzz::drain();
        binding->setAppState(nullptr);
        binding.reset();
        host.reset();
        state.reset();
        mesavo::fuzz::drain();
    }
};

// Never destroyed at exit: Qt's own statics may be gone by then.
World* world = nullptr;

bool busy() { return world->binding->queue().isProcessing() || world->binding->queue().size() > 0; }

void runFrames(const QStringList& frames)
{
    LocalNetService& host = *world->host;
    QPointer<QWebSocket> pendingSocket = new QWebSocket;
    QPointer<QWebSocket> approvedSocket = new QWebSocket;
    const QString pending = LocalNetServiceFrameProbe::attach(host, pendingSocket);
    const QString approved = LocalNetServiceFrameProbe::attach(host, approvedSocket);
    LocalNetServiceFrameProbe::receive(host, approved, LocalNetProtocol::encodeHelloClient(std::nullopt, QStringLiteral("Rui"), QStringLiteral("dev-1")));
    QCoro::waitFor(host.approveClient(approved));
    for (const QString& frame : frames) {
        LocalNetServiceFrameProbe::receive(host, pending, frame);
        LocalNetServiceFrameProbe::receive(host, approved, frame);
        mesavo::fuzz::drain(2);
    }
    // Queued commands run on the event loop; every one has run before the sockets go.
    for (int i = 0; i < 200 && busy(); ++i)
        mesavo::fuzz::drain(1);
    if (busy())
        mesavo::fuzz::fault("command queue never ran dry");
    mesavo::fuzz::drain();
    LocalNetServiceFrameProbe::forget(host, pending, pendingSocket);
    LocalNetServiceFrameProbe::forget(host, approved, approvedSocket);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    mesavo::fuzz::initialize<QGuiApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = mesavo::fuzz::text(data, size);
    QStringList frames = input.split(u'\n');
    if (frames.size() > 16)
        frames.resize(16);
    if (!world || ++world->inputs > 200 || world->state->genericOrders().size() > 20) {
        delete world;
        world = new World;
    }
    runFrames(frames);
    return 0;
}
