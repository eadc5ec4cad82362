// The online cards where the store meets them: on the orders board, over a state whose runtime talks to the
// loopback fake, with the shell's stand-in services over a plain window. Everything is pressed by object name.

#include "core/online/online_orders_fixture.h"
#include "core/printing/fake_printing.h"
#include "core/state/orders/order_engine_fixture.h"

#include "kit/animations.h"
#include "kit/elided_label.h"
#include "l10n/app_localizations_lookup.h"
#include "online/online_menu_quick_access_card.h"
#include "online/online_order_alert_port.h"
#include "online/online_order_cards.h"
#include "online/online_orders_runtime.h"
#include "orders/order_list_item_card.h"
#include "orders/orders_page.h"
#include "orders/orders_page_neighbours.h"
#include "printing/database_service.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_window_control.h"
#include "shell/ports/desktop_ports.h"
#include "shell/desktop_workspace_controller.h"
#include "state/app_state.h"
#include "support/cloud/fake_cloud_server.h"
#include "support/cloud/fake_company_functions.h"
#include "support/company/company_account_port_binding.h"
#include "support/company/company_account_session_service.h"
#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace mesavo::ui {
namespace {

using Json = nlohmann::ordered_json;
using mesavo::test::waitForOnline;
using mesavo::test::waitOrThrow;

// The footer text wanted on a pending card of the desktop that does not receive. It is compared
// whole with the label, so a change of the Portuguese wording has to be made here too.
const QString kNotReceiving = QStringLiteral(
    "Outro dispositivo está recebendo os pedidos desta loja. Ative o recebimento neste dispositivo para responder.");

// Stands in for the sound and the notification of a new order: it rings nothing and only notes
// what it was told, so that a test can ask which desktop announced which order.
class OnlineBoardAlerts : public online::OnlineOrderAlertPort {
public:
    // Order ids in the order they were announced. The tests compare the whole list, so an order
    // announced twice, or on the wrong desktop, fails them.
    QStringList announced;
    // Keeps the order id and drops the other two arguments.
    void announce(QString, QString orderId, qint64) override { announced << orderId; }
    // Completes at once, so a caller that awaits the end of an alert is not held up.
    QCoro::Task<> end(QString) override { co_return; }
};

// Runs one or more desktops of the same store against one fake server. A test makes a desktop with
// desk(), puts records on the server, brings them in with syncBoard() and then presses what the
// board shows. What belongs to a desktop lives in its Desk; the server, the printers and the print
// log are shared between desktops.
class OnlineBoardTest : public mesavo::test::OnlineOrdersFixture {
protected:
    // One desktop of the store: its preferences with the engine catalog and an open cash, a state whose
    // runtime reaches the fake, and the orders board over it in a shown window.
    struct Desk {
        // The runtime is given a plain pointer to this store, as it is to the preferences, so both
        // have to live until the state is disposed.
        std::unique_ptr<cloud::MemorySecretStore> secrets = std::make_unique<cloud::MemorySecretStore>();
        std::unique_ptr<PreferenceStore> prefs;
        std::unique_ptr<AppState> state;
        // Shared with the runtime, so that the test can still read what was announced.
        std::shared_ptr<OnlineBoardAlerts> alerts = std::make_shared<OnlineBoardAlerts>();
        std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
        std::unique_ptr<DesktopWindowControl> window;
        std::unique_ptr<DesktopScope> scope;
        DesktopWorkspaceController workspace;
        std::unique_ptr<QWidget> host;
        // Turns null when the page is deleted, by TearDown or by its parent. The lookups below
        // test it before they search.
        QPointer<OrdersPage> page;
        // The desktop's own directory under the test's data. It holds the preferences and goes
        // into the receiver's configuration, so two desktops do not share a device's files.
        QString folder;
        // The company account over the cloud backend's fake, where a test signs one in; else the test port.
        std::unique_ptr<online::CompanyAccountPort> cloudAccount;

        // Follows the runtime and its receiver without a null check, so it may be called only once
        // desk() has waited for both to be there.
        online::OnlineOrdersService& receiver() const { return *online::onlineRuntimeOf(*state)->receiver(); }
    };

    void SetUp() override
    {
        OnlineOrdersFixture::SetUp();
        // Signs the test's account port in. Desktops made without the cloud backend's fake use
        // this one.
        account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
        // The switch is global to the program, not the fixture's, which is why TearDown turns it
        // on again for the tests that follow.
        animations::setEnabled(false);
    }

    // Takes the desktops apart from the outside in: dialogs, page, window control, host, state.
    // The page works through references into the scope, and the scope refers to the window control
    // and the state, so the reverse order would leave a living page over dead objects.
    void TearDown() override
    {
        closeDialogs();
        for (auto& d : desks) {
            // The host is the page's parent and would delete it too, but only after the window
            // control had gone. Deleting a page that is already null does nothing.
            delete d->page;
            settleBoard();
            // The window control was built on the host's pointer, so it goes first.
            d->window.reset();
            d->host.reset();
            // The runtime holds plain pointers to the desk's preferences, secrets and cloud
            // account. It is shut down here while these still exist; the desk itself is freed only
            // after the loop.
            d->state->dispose();
        }
        desks.clear();
        settleBoard();
        animations::setEnabled(true);
        OnlineOrdersFixture::TearDown();
    }

    // Lets the interface catch up with what was posted to it. processEvents() alone may leave
    // objects given to deleteLater() alive, so their deletion is sent explicitly. One round can
    // post new events, such as a redraw that discards old cards, hence the four passes. It waits
    // for no reply from the server; that is the work of waitForOnline and settle.
    static void settleBoard()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Closes the dialogs still showing, so that a sheet left open by a test that failed halfway
    // does not outlive the receiver it is over.
    static void closeDialogs()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->close();
        }
        settleBoard();
    }

    // Makes a desktop and returns it with its board open and its receiver at rest. The reference
    // stays good when a second desk is added, because the vector moves only the owning pointers
    // and not the desks.
    Desk& desk(const QString& name)
    {
        auto made = std::make_unique<Desk>();
        made->folder = data.filePath(name);
        QDir().mkpath(made->folder);
        made->prefs = std::make_unique<PreferenceStore>(QDir(made->folder).filePath(QStringLiteral("prefs.sqlite")));
        // The preferences are filled before the state is built over them, so the state finds the
        // catalog and the cash when it initializes.
        mesavo::test::seedEngineStore(*made->prefs);
        // The business data the online menu asks for before it offers receiving.
        made->prefs->setString(QStringLiteral("loja_nome"), QStringLiteral("Pizzaria Bella"));
        made->prefs->setString(QStringLiteral("loja_fone"), QStringLiteral("(11) 98888-7777"));
        made->prefs->setString(QStringLiteral("loja_end1"), QStringLiteral("Rua das Flores, 10, Centro"));
        // Only a test that has set up the cloud backend's fake before this call gets here. The
        // session of the signed-in user is marked in this desk's preferences first, then the port
        // is built over the same preferences.
        if (cloud) {
            support::CompanyAccountSessionService(cloud->auth(), *made->prefs).mark(cloud->auth().currentUser());
            made->cloudAccount = std::make_unique<support::CompanyAccountPortBinding>(*cloud, *made->prefs);
        }
        // The factory below keeps this pointer. The owning pointer is moved into the vector later,
        // but the Desk stays at its address, so the captured one remains right.
        Desk* raw = made.get();
        AppStatePorts ports;
        ports.onlineOrders = online::onlineOrdersRuntimeFactory([this, raw](AppState&) {
            online::OnlineOrdersRuntimeDeps deps;
            deps.config = receiverConfig(raw->folder);
            // The desk's own cloud account where there is one, else the account that SetUp signed
            // in. Two desks without the cloud therefore act for the same owner.
            deps.account = raw->cloudAccount ? raw->cloudAccount.get() : &account;
            deps.secrets = raw->secrets.get();
            deps.preferences = raw->prefs.get();
            deps.functions = functions.get();
            // Built anew at each call. It prints with the fixture's preferences, not the desk's,
            // and into the shared log and fake printers.
            deps.printDependencies = [this] { return PrintDependencies{preferences.get(), &printLog, printers, nullptr, false, nullptr, {}}; };
            deps.alerts = raw->alerts;
            return deps;
        });
        made->state = std::make_unique<AppState>(*made->prefs, ports);
        // Initialization is awaited before the page is made, and a failure throws, so that no test
        // goes on over a half-started state.
        waitOrThrow(made->state->initialize());
        waitOrThrow(made->state->setAppLocaleCode(QStringLiteral("pt_BR"))); // a Brazilian store
        made->host = std::make_unique<QWidget>();
        made->host->resize(1600, 900);
        // The host is shown because isVisible() is true only when the parents are visible too, and
        // pendingCard() relies on it.
        made->host->show();
        made->window = std::make_unique<DesktopWindowControl>(made->host.get());
        // The scope is given the desk's own objects and null services for the rest of the shell.
        // The state, preferences, translations and window control have to outlive what is built on
        // it.
        made->scope = std::make_unique<DesktopScope>(
            DesktopScope{*made->state, *made->prefs, *made->l10n, DesktopServices::nulls(), *made->window, [](const QString&) {}});
        DesktopPageContext context{*made->scope, made->workspace, QStringLiteral("Loja"), QStringLiteral("install"), [](int) {}, {}};
        made->page = new OrdersPage(*made->scope, made->workspace, ordersPageNeighbours(context), made->host.get());
        made->page->resize(made->host->size());
        made->page->show();
        desks.push_back(std::move(made));
        Desk& d = *desks.back();
        // The board starts the runtime when it opens.
        EXPECT_TRUE(waitForOnline([&d] {
            // An EXPECT and not an ASSERT, since a function that returns a value cannot leave
            // through ASSERT. The runtime and the receiver are tested in turn because either may
            // not exist yet.
            auto* runtime = online::onlineRuntimeOf(*d.state);
            return runtime && runtime->receiver() && !runtime->receiver()->busy();
        }));
        settleBoard();
        return d;
    }

    // Brings the server's orders to this desktop and lets its board redraw. Other desktops see
    // nothing new until they are synced themselves.
    static void syncBoard(Desk& d)
    {
        syncNow(d.receiver());
        settleBoard();
    }

    // Finds a control at any depth under the board by its object name; null when the page is gone
    // or the control is not there. The pointer holds only until the next redraw.
    template <typename T = QWidget>
    static T* onBoard(Desk& d, const QString& name)
    {
        return d.page ? d.page->findChild<T*>(name) : nullptr;
    }

    // Waits up to three seconds for a visible dialog that has the name itself or contains a widget
    // with it, since the name may sit on the dialog's content. Gives null when none came, which
    // the callers assert on.
    static QDialog* openSheet(const QString& name)
    {
        QDialog* found = nullptr;
        waitForOnline([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(top);
                if (d && d->isVisible() && (d->objectName() == name || d->findChild<QWidget*>(name)))
                    found = d;
            }
            return found != nullptr;
        }, 3000);
        return found;
    }

    // Finds the visible card of an order that is not yet local. Such a card carries the online id
    // behind a prefix, as "pending-online:b-1" for b-1, so the placed card of the same order after
    // its import is not taken for it.
    static PendingOnlineOrderCard* pendingCard(Desk& d, const QString& onlineId)
    {
        if (!d.page)
            return nullptr;
        for (auto* card : d.page->findChildren<PendingOnlineOrderCard*>()) {
            auto* inner = card->findChild<OrderListItemCard*>();
            if (inner && inner->fields().orderId == QStringLiteral("pending-online:") + onlineId && card->isVisible())
                return card;
        }
        return nullptr;
    }

    // Finds the store's own order by its link to the online one: b-1 is looked for as
    // "online:b-1". Null means that the order has not been imported.
    static GenericOrderPtr localOrder(Desk& d, const QString& onlineId)
    {
        for (const GenericOrderPtr& order : d.state->genericOrders())
            if (order->sourceReference == QStringLiteral("online:") + onlineId)
                return order;
        return nullptr;
    }

    // Presses the card as a mouse would, to open the preview. A failed ASSERT leaves only this
    // helper and not the test, so the callers check afterwards that the sheet did open.
    static void tap(QWidget* card)
    {
        ASSERT_NE(card, nullptr);
        auto* inner = card->findChild<OrderListItemCard*>();
        ASSERT_NE(inner, nullptr);
        // Near the top edge and halfway across, rather than at the middle where a test click lands
        // by default and a control of the card may lie.
        QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, 8));
        settleBoard();
    }

    // The sheet and the cards are made again on every notification, and a socket message may have started a
    // sync: the control is looked up again until it is usable.
    static void pressIn(QWidget* root, const QString& name)
    {
        ASSERT_NE(root, nullptr) << name.toStdString();
        // The result of the wait is not used: on a timeout the lookups after it fail with the
        // control's name in the message.
        waitForOnline([&] {
            auto* b = root->findChild<QAbstractButton*>(name);
            return b && b->isEnabled();
        }, 3000);
        // Looked up once more, because the button seen during the wait may have been replaced
        // since.
        auto* button = root->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        settleBoard();
    }

    std::shared_ptr<mesavo::test::FakePrinterPlatform> printers = std::make_shared<mesavo::test::FakePrinterPlatform>();
    // Its path comes from the base fixture's data directory, which exists by then because the base
    // is constructed before the members of this class.
    DatabaseService printLog{data.filePath(QStringLiteral("board-print-log.sqlite"))};
    std::vector<std::unique_ptr<Desk>> desks;
    // Set by a test that signs the company account in on the cloud backend's fake.
    std::unique_ptr<mesavo::test::FakeCloudServer> cloudServer;
    std::unique_ptr<mesavo::test::FakeCompanyFunctions> companyFunctions;
    // Null in the tests that use the plain account port, and desk() chooses by that. The desks'
    // account bindings refer to it, and TearDown clears the desks before this member is destroyed.
    std::unique_ptr<cloud::CloudApp> cloud;
};

// The receiving switch on the board makes this desktop the receiver; the order comes in as a pending card,
// is accepted from its preview and is then the local order with its strip, moved on by the strip's button.
TEST_F(OnlineBoardTest, TheSwitchMakesTheReceiverAndAnOrderGoesFromPendingCardToStrip)
{
    Desk& d = desk(QStringLiteral("one"));
    pressIn(d.page, QStringLiteral("desktop-orders-online-filter"));
    // With receiving paused the card shows whole in either case, but once receiving is on a folded
    // preference would fold it. Set to false, the card still shows its switch after the click. The
    // rebuild makes the board read the new value.
    d.prefs->setBool(OnlineMenuQuickAccessCard::kCollapsedKey, false);
    d.page->rebuild();
    settleBoard();
    auto* card = onBoard<OnlineMenuQuickAccessCard>(d, QStringLiteral("online-quick-access-card"));
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->state(), OnlineMenuQuickAccessCard::State::operational);
    auto* toggle = card->findChild<QCheckBox*>(QStringLiteral("online-quick-access-switch"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click(); // turning on asks nothing
    // Waits for both ends: the server has to name a receiver and this device has to have finished
    // its own work, or the sync below would meet a change still under way.
    ASSERT_TRUE(waitForOnline([&] { return server.receiverDeviceId().size() > 0 && !d.receiver().busy(); }));
    syncBoard(d);
    EXPECT_TRUE(d.receiver().responsible());
    // Looked up again, since the board may have made the card anew after the change.
    toggle = onBoard<QCheckBox>(d, QStringLiteral("online-quick-access-switch"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());

    Json delivery = mesavo::test::onlineOrderRecord(QStringLiteral("b-1"));
    // The product is one the store's catalog has, so the accepted order can become a local one.
    // One burger at 2500 cents makes R$ 25,00.
    delivery["items"] = Json::array({Json{{"productId", "burger"}, {"name", "X-Burger"}, {"quantity", 1}, {"unitPriceCents", 2500},
                                          {"note", ""}, {"additions", Json::array()}}});
    // The same order but for its id and modality, so a different button on the strip can come only
    // from pickup against delivery.
    Json pickup = delivery;
    pickup["id"] = "b-2";
    pickup["modality"] = "pickup";
    server.addOrder(delivery);
    server.addOrder(pickup);
    syncBoard(d);
    // Announced once each and in the order they were added.
    EXPECT_EQ(d.alerts->announced, (QStringList{QStringLiteral("b-1"), QStringLiteral("b-2")}));

    // What the strip offers after acceptance and the status its button sends: the delivery b-1
    // goes from preparing to out_for_delivery by "Despachar", the pickup b-2 from preparing to
    // ready by "Pronto para retirada".
    const struct {
        const char* id;
        QString action;
        const char* moved;
    } cases[] = {{"b-1", QStringLiteral("Despachar"), "out_for_delivery"}, {"b-2", QStringLiteral("Pronto para retirada"), "ready"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        quiet(d.receiver()); // the syncs that the last change's socket messages started
        settleBoard();
        // The board redraws its cards from the receiver's notifications, a little after them.
        const auto usable = [&] {
            PendingOnlineOrderCard* card = pendingCard(d, id);
            auto* accept = card ? card->findChild<QPushButton*>(QStringLiteral("online-pending-accept")) : nullptr;
            return accept && accept->isEnabled();
        };
        EXPECT_TRUE(waitForOnline(usable, 3000));
        PendingOnlineOrderCard* pending = pendingCard(d, id);
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(pending->findChild<QLabel*>(QStringLiteral("online-pending-status"))->text(), QStringLiteral("Aguardando aceite"));
        tap(pending);
        QDialog* sheet = openSheet(QStringLiteral("online-preview-sheet"));
        ASSERT_NE(sheet, nullptr);
        pressIn(sheet, QStringLiteral("online-preview-accept"));
        // The local order appears before the server has been told of the new status, so the wait
        // also asks for the receiver to be idle. Without that the status read below could still be
        // an earlier one.
        ASSERT_TRUE(waitForOnline([&] { return localOrder(d, id) != nullptr && !d.receiver().busy(); }));
        settleBoard();
        EXPECT_EQ(server.onlineOrder(id)->value("status", ""), "preparing");
        // The sheet stays on the order, now without its buttons.
        EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("online-preview-accept")), nullptr);
        sheet->close();
        settleBoard();

        EXPECT_EQ(pendingCard(d, id), nullptr);
        // From here on the board knows the order by its local id and no longer by the online one.
        QWidget* placed = d.page->placedCardOf(localOrder(d, id)->id);
        ASSERT_NE(placed, nullptr);
        auto* strip = placed->findChild<ElidedLabel*>(QStringLiteral("desktop-order-online-progress-text"));
        ASSERT_NE(strip, nullptr);
        // The strip's label may shorten its text to the width it has; the full text does not
        // depend on the card's size.
        EXPECT_EQ(strip->fullText(), QStringLiteral("Online · Em preparo"));
        auto* action = placed->findChild<QPushButton*>(QStringLiteral("online-progress-action"));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), c.action);
        pressIn(placed, QStringLiteral("online-progress-action"));
        ASSERT_TRUE(waitForOnline([&] { return server.onlineOrder(id)->value("status", "") == c.moved; }));
        // Lets the receiver finish with this order before the next one is opened.
        settle(d.receiver());
        settleBoard();
    }
}

// A reject from the board's preview asks first; a cancelled question sends nothing. The sheet left open
// tells that the order left the list. On the other desktop the same order shows, its controls off.
TEST_F(OnlineBoardTest, ThePreviewRejectsAfterItsQuestionAndTheOtherDesktopOnlyShows)
{
    Desk& d = desk(QStringLiteral("one"));
    // This desktop is made the receiver before the second one exists, so the second one opens on a
    // store that already has its receiver.
    waitOrThrow(d.receiver().configure(true, std::nullopt, false));
    Desk& other = desk(QStringLiteral("two"));
    server.addOrder(mesavo::test::onlineOrderRecord(QStringLiteral("r-1")));
    syncBoard(d);
    syncBoard(other);
    // Both desktops have synced the same order, but only the receiver announces it.
    EXPECT_EQ(d.alerts->announced, QStringList{QStringLiteral("r-1")});
    EXPECT_TRUE(other.alerts->announced.isEmpty());

    PendingOnlineOrderCard* elsewhere = pendingCard(other, QStringLiteral("r-1"));
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_FALSE(elsewhere->findChild<QPushButton*>(QStringLiteral("online-pending-accept"))->isEnabled());
    EXPECT_EQ(elsewhere->findChild<QLabel*>(QStringLiteral("online-pending-footer"))->text(), kNotReceiving);
    tap(elsewhere);
    QDialog* otherSheet = openSheet(QStringLiteral("online-preview-sheet"));
    ASSERT_NE(otherSheet, nullptr);
    // The buttons are there but disabled, unlike those of an answered order, which are taken away.
    EXPECT_FALSE(otherSheet->findChild<QPushButton*>(QStringLiteral("online-preview-accept"))->isEnabled());
    EXPECT_FALSE(otherSheet->findChild<QPushButton*>(QStringLiteral("online-preview-reject"))->isEnabled());
    otherSheet->close();
    settleBoard();

    tap(pendingCard(d, QStringLiteral("r-1")));
    QDialog* sheet = openSheet(QStringLiteral("online-preview-sheet"));
    ASSERT_NE(sheet, nullptr);
    // The cancel comes first because a rejection is final. The same sheet serves both rounds, so
    // this also shows that it can still be used after "Voltar": the status stays
    // awaiting_confirmation in the first round and becomes rejected in the second.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "answered Recusar" : "answered Voltar");
        pressIn(sheet, QStringLiteral("online-preview-reject"));
        QDialog* question = openSheet(QStringLiteral("confirm-dialog"));
        ASSERT_NE(question, nullptr);
        pressIn(question, yes ? QStringLiteral("confirm-dialog-confirm") : QStringLiteral("confirm-dialog-cancel"));
        settle(d.receiver());
        settleBoard();
        EXPECT_EQ(server.onlineOrder(QStringLiteral("r-1"))->value("status", ""), yes ? "rejected" : "awaiting_confirmation");
    }
    // The rejected order leaves the board, the open sheet turns to its notice, and no local order
    // was made of it.
    syncBoard(d);
    EXPECT_EQ(pendingCard(d, QStringLiteral("r-1")), nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("online-preview-gone")), nullptr);
    EXPECT_TRUE(d.state->genericOrders().isEmpty());
}


// The board's online filter in its linked states, the company account signed in on the cloud backend's fake
// and the device linked on the online fake, grabbed at 1024 and 1600 px into the folder MESAVO_ONLINE_LOOK
// names, to be looked at: paused, receiving with a new order, an accepted order waiting for its import and a
// local order with its strip, and the desktop that is not the receiver. Skipped otherwise.
TEST_F(OnlineBoardTest, LinkedLookGrabs)
{
    const QString folder = qEnvironmentVariable("MESAVO_ONLINE_LOOK");
    if (folder.isEmpty())
        GTEST_SKIP() << "MESAVO_ONLINE_LOOK names the folder for the grabs";
    // The cloud account has to be signed in before the first desk() call, which looks at it once
    // to choose the desk's account port.
    cloudServer = std::make_unique<mesavo::test::FakeCloudServer>();
    cloudServer->start();
    companyFunctions = std::make_unique<mesavo::test::FakeCompanyFunctions>(*cloudServer);
    companyFunctions->install();
    const QString uid = cloudServer->addUser(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1"), QStringLiteral("Dona"));
    companyFunctions->storeOf(uid).name = QStringLiteral("Pizzaria Bella");
    cloud = std::make_unique<cloud::CloudApp>(cloudServer->cloudConfig(), std::make_shared<cloud::MemorySecretStore>());
    waitOrThrow(cloud->ensureInitialized());
    waitOrThrow(cloud->auth().signIn(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1")));

    Desk& d = desk(QStringLiteral("one"));
    // The pictures are of the linked states; without the link the board would show another card.
    ASSERT_TRUE(online::onlineRuntimeOf(*d.state)->menuService().linked());
    // Takes one board at both widths, as online-board-paused-1024.png and
    // online-board-paused-1600.png. Events are settled on both sides of quiet(): first the new
    // layout, then whatever the syncs that quiet() waited for have redrawn.
    const auto grab = [&](Desk& on, const QString& name) {
        for (const int width : {1024, 1600}) {
            on.host->resize(width, 900);
            on.page->resize(on.host->size());
            settleBoard();
            quiet(on.receiver());
            settleBoard();
            on.page->grab().save(QDir(folder).filePath(QStringLiteral("online-board-%1-%2.png").arg(name).arg(width)));
        }
    };
    pressIn(d.page, QStringLiteral("desktop-orders-online-filter"));
    d.prefs->setBool(OnlineMenuQuickAccessCard::kCollapsedKey, false);
    d.page->rebuild();
    grab(d, QStringLiteral("paused"));

    waitOrThrow(d.receiver().configure(true, std::nullopt, false));
    server.addOrder(mesavo::test::onlineOrderRecord(QStringLiteral("g-1")));
    // The last argument makes it a pickup. Already confirmed, it is an order to import and no
    // longer one to answer.
    Json accepted = mesavo::test::onlineOrderRecord(QStringLiteral("g-2"), QStringLiteral("confirmed"), false);
    // A long name with markup in it, to see that it is shown as typed and how it is fitted into
    // the card.
    accepted["customer"]["name"] = "Bruno <b>Lima</b> de Albuquerque Cavalcanti";
    // A product the catalog does not have, so this order stays among those waiting for their
    // import.
    accepted["items"][0]["productId"] = "no-such-product";
    server.addOrder(accepted);
    // Confirmed and with a product the catalog has, so the sync makes it a local order: two
    // burgers at 2500 cents, R$ 50,00.
    Json local = mesavo::test::onlineOrderRecord(QStringLiteral("g-3"), QStringLiteral("confirmed"));
    local["items"] = Json::array({Json{{"productId", "burger"}, {"name", "X-Burger"}, {"quantity", 2}, {"unitPriceCents", 2500},
                                       {"note", ""}, {"additions", Json::array()}}});
    server.addOrder(local);
    syncBoard(d);
    d.page->rebuild();
    grab(d, QStringLiteral("receiving"));

    // Made after the first desktop became the receiver, so its board shows the same orders with
    // the controls off.
    Desk& other = desk(QStringLiteral("two"));
    pressIn(other.page, QStringLiteral("desktop-orders-online-filter"));
    syncBoard(other);
    other.page->rebuild();
    grab(other, QStringLiteral("elsewhere"));
}

} // namespace
} // namespace mesavo::ui
