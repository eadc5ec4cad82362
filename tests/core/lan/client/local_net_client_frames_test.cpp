// What the terminal does with each frame of the host, and its log.

#include "core/lan/waiter_terminal_fixture.h"

#include <QSignalSpy>

namespace mesavo::lan::test {
namespace {

// A terminal with its own stores and no network link. The order of the members matters: the client
// is built from the stores declared above it and, being last, is destroyed before them.
struct FrameClient {
    // The terminal's own texts are read in Brazilian Portuguese.
    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    mesavo::test::TempDataDir dir;
    PreferenceStore prefs{dir.filePath(QStringLiteral("t.sqlite"))};
    cloud::MemorySecretStore secrets;
    LocalNetClient client{prefs, std::make_shared<WaiterPinStore>(secrets), loopbackTerminalInterfaces(),
                          shortTerminalConfig()};

    // Built through the real summary type and its toJson, so the frames carry the field names that
    // the client reads back.
    static QString summaryJson(const QString& id, const QString& label)
    {
        GarcomOrderSummary s;
        s.id = id;
        s.label = label;
        s.status = QStringLiteral("open");
        s.total = 10;
        return QString::fromStdString(json::compact(s.toJson()));
    }
    QStringList orderIds() const
    {
        QStringList out;
        for (const auto& o : client.orders())
            out.append(o.id);
        return out;
    }
    // Hands the frame straight to the client's handler in the same call, so the state can be
    // checked at once without a socket or a wait.
    void feed(const QString& frame) { client.handleFrameForTest(frame); }
};

// Tests with a single terminal use the inherited one. The table test makes a separate FrameClient
// for each row instead.
class LocalNetClientFramesTest : public ::testing::Test, public FrameClient {};

TEST_F(LocalNetClientFramesTest, FrameRowsChangeWhatTheyName)
{
    // A row feeds its frames in order to one new terminal and then checks the state that the whole
    // sequence leaves.
    struct Case {
        const char* name;
        QStringList frames;
        std::function<void(FrameClient&)> check;
    };
    const QString a = summaryJson(QStringLiteral("a"), QStringLiteral("Mesa 1"));
    const QString b = summaryJson(QStringLiteral("b"), QStringLiteral("Mesa 2"));
    // Has the id of b but another label, which tells a replaced entry from one left as it was.
    const QString b2 = summaryJson(QStringLiteral("b"), QStringLiteral("Mesa 2b"));
    const QString c = summaryJson(QStringLiteral("c"), QStringLiteral("Mesa 3"));
    // Most order rows start from this state: a before b, cash session open. Both summaries go in
    // with one arg call, so nothing inside the first is taken for a placeholder.
    const QString snapshotAB = QStringLiteral(R"({"type":"orders_snapshot","orders":[%1,%2],"cashSessionOpen":true})").arg(a, b);
    const std::vector<Case> cases = {
        {"ack of a command leaves the status",
         {QStringLiteral(R"({"type":"ack","message":"Item adicionado"})")},
         [](auto& t) { EXPECT_EQ(t.client.status(), GarcomClientStatus::disconnected); }},
        {"ack conectado connects",
         {QStringLiteral(R"({"type":"ack","message":"conectado"})")},
         [](auto& t) { EXPECT_EQ(t.client.status(), GarcomClientStatus::connected); }},
        {"pending approval",
         {QStringLiteral(R"({"type":"pending_approval"})")},
         [](auto& t) { EXPECT_EQ(t.client.status(), GarcomClientStatus::pendingApproval); }},
        {"error without message",
         {QStringLiteral(R"({"type":"error","code":"X"})")},
         [](auto& t) { EXPECT_EQ(t.client.lastError(), QStringLiteral("Erro desconhecido")); }},
        {"snapshot without cash flag",
         {snapshotAB, QStringLiteral(R"({"type":"orders_snapshot","orders":[%1]})").arg(a)},
         [](auto& t) {
             // The earlier snapshot had opened the cash session, so a missing flag means closed,
             // not unchanged. The order list is replaced as a whole, which is why b is gone.
             EXPECT_FALSE(t.client.cashSessionOpen());
             EXPECT_EQ(t.orderIds(), QStringList{QStringLiteral("a")});
         }},
        {"snapshot without orders empties",
         {snapshotAB, QStringLiteral(R"({"type":"orders_snapshot"})")},
         [](auto& t) { EXPECT_TRUE(t.client.orders().isEmpty()); }},
        {"create ack moves a known order to the front",
         {snapshotAB, QStringLiteral(R"({"type":"create_order_ack","summary":%1})").arg(b)},
         [](auto& t) { EXPECT_EQ(t.orderIds(), (QStringList{QStringLiteral("b"), QStringLiteral("a")})); }},
        {"create ack before any snapshot",
         {QStringLiteral(R"({"type":"create_order_ack","summary":%1})").arg(c)},
         [](auto& t) { EXPECT_EQ(t.orderIds(), QStringList{QStringLiteral("c")}); }},
        {"update ack replaces in place, unknown goes first",
         {snapshotAB, QStringLiteral(R"({"type":"order_updated_ack","summary":%1})").arg(b2),
          QStringLiteral(R"({"type":"order_updated_ack","summary":%1})").arg(c)},
         [](auto& t) {
             // From a, b the first ack swaps b for its new version in the same place; the second
             // brings c, which is unknown, and puts it in front. The result is c, a, b.
             EXPECT_EQ(t.orderIds(), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
             EXPECT_EQ(t.client.orders().last().label, QStringLiteral("Mesa 2b"));
         }},
        {"a bad summary in a snapshot leaves the orders",
         {snapshotAB, QStringLiteral(R"({"type":"orders_snapshot","orders":[%1,{"id":5}]})").arg(c)},
         [](auto& t) { EXPECT_EQ(t.orderIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")})); }},
        {"couriers without ids",
         {QStringLiteral(R"({"type":"delivery_couriers_list","couriers":[{"name":"Zé"},{"id":"","name":"Y"}]})")},
         [](auto& t) { EXPECT_TRUE(t.client.cachedDeliveryCouriers().isEmpty()); }},
        {"courier created with an empty id changes nothing",
         {QStringLiteral(R"({"type":"delivery_couriers_list","couriers":[{"id":"c1","name":"Zé"}]})"),
          QStringLiteral(R"({"type":"delivery_courier_created","courier":{"id":"","name":"Novo"}})")},
         [](auto& t) {
             // The list keeps its one courier because an entry without an id could not be found
             // again, yet the creation is still logged by name.
             EXPECT_EQ(t.client.cachedDeliveryCouriers().size(), 1);
             EXPECT_TRUE(t.client.logs().last().contains(QStringLiteral("Motoboy criado no servidor: Novo")));
         }},
        {"courier created replaces by id and goes last",
         {QStringLiteral(R"({"type":"delivery_couriers_list","couriers":[{"id":"c1","name":"A"},{"id":"c2","name":"B"}]})"),
          QStringLiteral(R"({"type":"delivery_courier_created","courier":{"id":"c1","name":"A2"}})")},
         [](auto& t) {
             const auto list = t.client.cachedDeliveryCouriers();
             // Starting from c1, c2, the new c1 removes the old one and is appended, giving c2,
             // c1. The size is asserted first because last() needs an entry.
             ASSERT_EQ(list.size(), 2);
             EXPECT_EQ(list.last().name, QStringLiteral("A2"));
         }},
        {"menu with products that are no list keeps the menu",
         {QStringLiteral(R"({"type":"menu_list","products":[{"id":"p"}]})"),
          QStringLiteral(R"({"type":"menu_list","products":{"id":"q"}})")},
         [](auto& t) {
             // The second frame carries an object where a list is expected. It is refused with a
             // logged error, and the menu from the first frame stays in place.
             ASSERT_TRUE(t.client.cachedMenu().has_value());
             EXPECT_EQ((*t.client.cachedMenu())["products"].size(), 1u);
             // The accepted frame had no config, and the cached menu holds an empty object for it,
             // so readers do not meet a missing key.
             EXPECT_EQ((*t.client.cachedMenu())["config"], Json::object());
             EXPECT_TRUE(t.client.logs().last().contains(QStringLiteral("❌ Erro ao processar menu_list")));
         }},
        {"payment methods",
         {QStringLiteral(R"({"type":"payment_methods_list","methods":["Pix","Dinheiro"]})")},
         [](auto& t) { EXPECT_EQ(t.client.cachedPaymentMethods(), (QStringList{QStringLiteral("Pix"), QStringLiteral("Dinheiro")})); }},
        {"order detail without items is dropped",
         {QStringLiteral(R"({"type":"order_detail","order":{"id":"x"}})")},
         [](auto& t) {
             // A detail without its items is not cached in part: the lookup finds nothing and the
             // log says that processing failed.
             EXPECT_FALSE(t.client.cachedOrderDetail(QStringLiteral("x")).has_value());
             EXPECT_TRUE(t.client.logs().last().contains(QStringLiteral("❌ Erro ao processar detalhes: ")));
         }},
        {"not JSON, an array and an unknown type change nothing",
         {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral(R"({"type":"pong"})")},
         [](auto& t) {
             EXPECT_TRUE(t.client.orders().isEmpty());
             EXPECT_EQ(t.client.status(), GarcomClientStatus::disconnected);
             // The frame is logged before it is parsed, so even text that is not JSON leaves a
             // trace. The dots are added to short texts too.
             EXPECT_TRUE(t.client.logs().first().endsWith(QStringLiteral("← Recebido: not json...")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A terminal per row keeps statuses, caches and log lines of one case out of the next.
        FrameClient fresh;
        for (const QString& f : c.frames)
            fresh.feed(f);
        c.check(fresh);
    }
}

TEST_F(LocalNetClientFramesTest, StreamsDeliverCopiesOnTheNextTurn)
{
    QSignalSpy orders(&client, &LocalNetClient::ordersChanged);
    QSignalSpy events(&client, &LocalNetClient::eventReceived);
    feed(QStringLiteral(R"({"type":"create_order_ack","summary":%1})").arg(summaryJson(QStringLiteral("a"), QStringLiteral("M"))));
    EXPECT_EQ(orders.size(), 0); // never inside the frame's own step
    // The signals are queued by the handler, so one turn of the event loop is needed before the
    // spies see them.
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(events.size(), 1);
    // The event has a name of its own, order_created, and does not repeat the frame's type,
    // create_order_ack.
    EXPECT_EQ(events.first().at(0).toString(), QStringLiteral("order_created"));
}

TEST_F(LocalNetClientFramesTest, TheLogKeepsFiftyLinesStampedByTheClock)
{
    // The clock stands still at 09:05:07, which lets the checks compare the stamps exactly.
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 4, 9, 5, 7));
    // Each hello writes two lines, one for the receipt and one for the greeting, so 51 frames make
    // 102. Keeping the last 50 drops the 52 lines of frames 0 to 25, and the first line left is
    // the receipt of frame 26.
    for (int i = 0; i < 51; ++i)
        feed(QStringLiteral(R"({"type":"hello","n":%1})").arg(i));
    const QStringList log = client.logs();
    ASSERT_EQ(log.size(), 50);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("[09:05:07] ← Recebido: {\"type\":\"hello\",\"n\":26}")));
    EXPECT_EQ(log.last(), QStringLiteral("[09:05:07] ✓ Hello do servidor recebido"));
}

TEST_F(LocalNetClientFramesTest, AReceivedFrameIsLoggedByItsFirstEightyCharacters)
{
    const QString big = QStringLiteral(R"({"type":"unknown","pad":"%1"})").arg(QString(500, QLatin1Char('x')));
    feed(big);
    // The stamp in the expected text only supplies its width. After the prefix come 80 characters
    // of the frame and the three dots.
    EXPECT_EQ(client.logs().first().size(), QStringLiteral("[00:00:00] ← Recebido: ").size() + 80 + 3);
}

TEST_F(LocalNetClientFramesTest, SettingsKeepThePinInTheProtectedStore)
{
    // The PIN is given with spaces around it to show that it is trimmed before it is stored.
    QCoro::waitFor(client.saveAutoConnect(true, QStringLiteral("192.168.0.9"), 43299, QStringLiteral(" 1234 ")));
    EXPECT_EQ(secrets.entries().value(QString::fromLatin1(kLastPinKey)), QStringLiteral("1234"));
    // Every text preference is compared with the PIN, not just one key, so a copy saved under any
    // other name would be caught.
    for (const QString& key : prefs.keys())
        if (prefs.typeOf(key) == PreferenceType::text)
            EXPECT_NE(prefs.getString(key).value_or(QString()), QStringLiteral("1234")) << key.toStdString();
    // Loading joins both stores again: host, port and switch from the preferences, the PIN from
    // the secret store.
    AutoConnectConfig loaded = QCoro::waitFor(client.loadAutoConnectConfig());
    EXPECT_TRUE(loaded.enabled);
    EXPECT_EQ(loaded.host, QStringLiteral("192.168.0.9"));
    EXPECT_EQ(loaded.port, 43299);
    EXPECT_EQ(loaded.pin, QStringLiteral("1234"));
    // The values go straight into the preferences, past saveAutoConnect, as an old or damaged
    // store might hold them. Both lie outside 1 to 65535, so loading falls back to 43210.
    for (qint64 bad : {0LL, 70000LL}) {
        prefs.setInt(QString::fromLatin1(kLastPortKey), bad);
        EXPECT_EQ(QCoro::waitFor(client.loadAutoConnectConfig()).port, 43210);
    }
    // Forgetting has to clear both stores, since the endpoint and the PIN are kept apart.
    QCoro::waitFor(client.forgetServer());
    EXPECT_FALSE(secrets.entries().contains(QString::fromLatin1(kLastPinKey)));
    EXPECT_FALSE(prefs.contains(QString::fromLatin1(kLastHostKey)));
}

TEST_F(LocalNetClientFramesTest, ThePinStoreForgetsThroughTheKeyringAndItsFile)
{
    // The file store lies in the test's temporary directory, so the real PIN file of the machine
    // is not touched.
    cloud::FileSecretStore files(dir.filePath(QStringLiteral("secrets")));
    WaiterPinStore pins(files);
    QCoro::waitFor(pins.writePin(QStringLiteral("77")));
    const QString path = files.filePath(WaiterPinStore::key());
    EXPECT_TRUE(path.endsWith(QStringLiteral("waiter_last_pin")));
    EXPECT_TRUE(QFile::exists(path));
    // The mask picks the read bits of the group and of others; neither may be set on a file that
    // holds the PIN.
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QCoro::waitFor(pins.removePin());
    EXPECT_FALSE(QFile::exists(path));
    // Reading after the removal gives an empty text, so a caller can treat a forgotten PIN like
    // one that was not set.
    EXPECT_EQ(QCoro::waitFor(pins.readPin()), QString());
}

} // namespace
} // namespace mesavo::lan::test
