/*
 * Builds all that a LAN admin screen needs before a test body runs: a store with an open cash
 * session, a host over that store, a state over that host, and the scope and context that screens
 * are opened with. Tests put their screens under the shared root widget, join terminals with
 * makeTerminal and connectTerminal, and follow the results through helpers that poll while the
 * event loop runs. Teardown goes from users to used: screens, terminals, host, then state.
 */
#pragma once

// The program's waiters' host on a scratch folder (platform doubles, loopback listener), the state made
// for it, a scope whose LAN host is that host, a firewall answered by a fake host end on a local
// messenger, and real terminals on 127.0.0.1.

#include "cloud/secret_store.h"
#include "support/test_timing.h"
#include "core/lan/lan_test_doubles.h"
#include "engine/messenger.h"
#include "kit/desktop_fonts.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations_lookup.h"
#include "lan/client/local_net_client.h"
#include "lan/client/waiter_pin_store.h"
#include "lan/local_net_protocol.h"
#include "models/clock.h"
#include "models/json_read.h"
#include "server/lan_admin_context.h"
#include "shell/desktop_lan_host.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "support/task_wait.h"
#include "support/test_environment.h"
#include "ui/shell/fake_desktop_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <deque>

namespace mesavo::test {

// Events the screens record, in order.
class LanAdminAnalytics final : public AppAnalyticsPort {
public:
    QStringList events;
    void logEvent(const QString& name, const QVariantMap&) override { events.append(name); }
    void logAppUsageOperationalMetric(const QString&) override {}
    void logAppUsageOperationalMetrics(const QStringList&) override {}
};

// The host executable's end of the firewall channel: one scripted reply per method.
class ScriptedFirewallHost {
public:
    explicit ScriptedFirewallHost(engine::LocalMessenger& messenger) : m_messenger(messenger) {}
    // Both replies are copied into the handler, so they stay fixed until the next answer(). Only
    // "status" gets the first one; a call of another name gets the second. The handler also keeps
    // a pointer to this object for recording calls.
    void answer(engine::MethodReply status, engine::MethodReply allow)
    {
        engine::MethodChannel(m_messenger.platform(), QString::fromLatin1(lan::kDesktopFirewallChannel))
            .setMethodCallHandler([this, status, allow](const engine::MethodCall& call, engine::MethodResult result) {
                calls.append(call.method);
                result.reply(call.method == QLatin1String("status") ? status : allow);
            });
    }
    // An empty handler replaces the scripted one, so later calls neither get its replies nor
    // appear in calls.
    void unregister()
    {
        engine::MethodChannel(m_messenger.platform(), QString::fromLatin1(lan::kDesktopFirewallChannel)).setMethodCallHandler({});
    }
    // Builds a reply usable for either method. For example, ports(true, false) reports TCP
    // allowed, UDP not allowed and the state "missing", since the third argument is left out.
    static engine::MethodReply ports(bool tcp, bool udp, const char* state = "missing")
    {
        return engine::MethodReply::success(QVariantMap{{QStringLiteral("state"), QString::fromLatin1(state)},
                                                        {QStringLiteral("tcpAllowed"), tcp},
                                                        {QStringLiteral("udpAllowed"), udp},
                                                        {QStringLiteral("message"), QString()}});
    }
    QStringList calls;

private:
    engine::LocalMessenger& m_messenger;
};

// One waiter's device with storage of its own. The client is built on the preferences and the
// pins, and the pins on the secrets, so the client is declared after these three and is destroyed
// before them.
struct LanTerminal {
    std::unique_ptr<PreferenceStore> preferences;
    std::shared_ptr<cloud::MemorySecretStore> secrets = std::make_shared<cloud::MemorySecretStore>();
    std::shared_ptr<lan::WaiterPinStore> pins;
    std::unique_ptr<lan::LocalNetClient> client;
    QStringList errors; // the host's error messages, as received
};

class LanAdminFixture : public ::testing::Test {
protected:
    LanAdminFixture()
    {
        ui::DesktopFonts::load(ui::DesktopFonts::defaultFolder());
        CashSession session; // orders need an open cash session
        session.id = QStringLiteral("cash_1");
        session.openedAt = Clock::now();
        CashSessionsRepository(store).save({session});

        ui::DesktopLanHostOptions options;
        options.pinStore = pins;
        options.keepAwake = keepAwake;
        options.notifier = notifier;
        options.config.listenAddress = QHostAddress::LocalHost;
        // Port 0 lets the system choose a free port, so a listener does not compete with other
        // programs or parallel runs for a fixed one.
        options.config.restartPort = 0;
        // Announcements are addressed to loopback too, which keeps them off the network the test
        // machine is on.
        options.config.announcement.address = QHostAddress::LocalHost;
        options.config.announcement.port = 9;
        // The two delays are cut to 100 ms and 0 ms so that tests which refuse a terminal stay
        // quick.
        options.config.refusalCloseDelay = std::chrono::milliseconds(100);
        options.config.wrongPinDelay = std::chrono::milliseconds(0);
        host = std::make_shared<ui::DesktopLanHost>(store, options);
        // The order is fixed by what each step needs: the state is made from the host, has to
        // finish initializing, and only then is attached back to the host.
        state = ui::DesktopLanHost::makeState(host, store);
        QCoro::waitFor(state->initialize());
        host->attach(*state);

        ui::DesktopServices services = fakes.services();
        services.lanHost = host;
        services.analytics = analytics;
        l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
        // The callback stores the label of each mode transition, so a test can see that a switch
        // happened and where it led.
        scope = std::make_unique<ui::DesktopScope>(ui::DesktopScope{
            *state, store, *l10n, services, window, [this](const QString& label) { transitions.append(label); }});

        // By default both methods report the ports as allowed, so a screen meets a configured
        // firewall. A test that needs another case calls answer() again.
        firewallHost.answer(ScriptedFirewallHost::ports(true, true, "configured"),
                            ScriptedFirewallHost::ports(true, true, "configured"));
        context.port = 0; // any free loopback port
        // A fixed interface keeps the shown address independent of the machine that runs the
        // tests.
        context.interfaces = std::make_shared<lan::FixedNetInterfaceSource>(QList<lan::LocalNetInterface>{
            {QStringLiteral("wlan-test"), {QHostAddress(QStringLiteral("192.168.0.10"))}}});
        // The address shown is only text: the probe dials the host on loopback.
        context.portProbe = [](QString, quint16 port) { return ui::LanAdminContext::probeTcpPort(QStringLiteral("127.0.0.1"), port); };
        // The service speaks from the application end of the messenger, while firewallHost answers
        // at the platform end of the same one.
        context.firewall = std::make_shared<lan::DesktopFirewallService>(messenger.application());
        context.analytics = analytics;
        root.resize(1100, 800);
        // Installed on root because snackbarText() looks for it there.
        ui::SnackbarHost::install(&root);
    }

    ~LanAdminFixture() override
    {
        // Screens go before the state and host they hold.
        qDeleteAll(root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        // Deletions requested with deleteLater() normally wait for an event loop; sending them by
        // hand makes them happen before the terminals and the host go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clients leave while the host can still take part in the disconnect. The host is stopped
        // afterwards, and only if the test has not already done it.
        for (auto& t : terminals)
            QCoro::waitFor(t->client->disconnectFromHost());
        terminals.clear();
        if (host->service().status() != lan::GarcomHostStatus::stopped)
            QCoro::waitFor(host->service().stop());
        // What the disconnects and the stop left for deletion goes now, while the state still
        // exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.reset();
        settle();
    }

    // Handles pending events and deferred deletions in five rounds, because one round may post
    // work for the next. It does not wait for time to pass, so anything that depends on a timer or
    // a network reply needs qWaitFor instead.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Looks once, at any depth, and gives null when nothing matches both name and type. It suits
    // widgets that must be there already and checks that one is absent.
    template <typename T = QWidget>
    static T* find(const QObject* parent, const QString& name)
    {
        return parent->findChild<T*>(name);
    }
    // Polls for a widget that is still to be created and gives null after ms. Unlike waitDialog,
    // it does not ask whether the widget is visible.
    template <typename T = QWidget>
    static T* waitFind(const QObject* parent, const QString& name, int ms = 3000)
    {
        T* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = parent->findChild<T*>(name)) != nullptr; }, ms);
        return found;
    }
    // A visible dialog of that name among the widget's descendants.
    static QDialog* waitDialog(const QObject* parent, const QString& name, int ms = 3000)
    {
        QDialog* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // A closed dialog may stay in the tree, hidden, under the same name. Skipping
                // hidden ones keeps a test from answering an old question in place of the new one.
                for (auto* d : parent->findChildren<QDialog*>(name))
                    if (d->isVisible())
                        return (found = d) != nullptr;
                return false;
            },
            ms);
        return found;
    }

    // Gives an empty string when no bar is showing, so an expired message no longer counts. The
    // cast is there because find() is called with a non-const widget from a const method.
    QString snackbarText() const
    {
        auto* bar = ui::SnackbarHost::find(const_cast<QWidget*>(&root));
        return bar && bar->isShowing() ? bar->message() : QString();
    }
    bool waitSnackbar(const QString& text, int ms = 3000) const
    {
        return QTest::qWaitFor([&] { return snackbarText() == text; }, ms);
    }

    lan::LocalNetService& service() { return host->service(); }

    // Each terminal gets a database file numbered by how many exist already: terminal_0.sqlite for
    // the first, terminal_1.sqlite for the second. The device id is stored before the client is
    // created, so it is in place from the client's first read.
    LanTerminal& makeTerminal(const QString& deviceId)
    {
        auto t = std::make_unique<LanTerminal>();
        t->preferences = std::make_unique<PreferenceStore>(dataDir.filePath(QStringLiteral("terminal_%1.sqlite").arg(terminals.size())));
        t->preferences->setString(QString::fromLatin1(lan::kDeviceIdKey), deviceId);
        t->pins = std::make_shared<lan::WaiterPinStore>(*t->secrets);
        lan::LocalNetClientConfig c;
        c.connectTimeout = mesavo::test::scaled(std::chrono::milliseconds(1500));
        c.closeWait = std::chrono::milliseconds(300);
        c.autoConnectSettle = std::chrono::milliseconds(50);
        c.discovery.listenAddress = QHostAddress(QHostAddress::LocalHost);
        c.discovery.announcementPort = 0;
        auto interfaces = std::make_shared<lan::FixedNetInterfaceSource>(
            QList<lan::LocalNetInterface>{{QStringLiteral("lo-test"), {QHostAddress(QStringLiteral("127.0.0.100"))}}});
        t->client = std::make_unique<lan::LocalNetClient>(*t->preferences, t->pins, interfaces, c);
        // The handler keeps the address of errors. That address survives the move below, which
        // moves only the owning pointer, not the terminal it points to. For the same reason,
        // returned references stay valid as more terminals are added.
        QObject::connect(t->client.get(), &lan::LocalNetClient::errorReceived, t->client.get(),
                         [errors = &t->errors](const QString& message) { errors->append(message); });
        terminals.push_back(std::move(t));
        return *terminals.back();
    }

    // Connects and waits until the host has it pending (or admitted).
    bool connectTerminal(LanTerminal& t, const QString& name, const QString& pin = {})
    {
        QCoro::waitFor(t.client->connectTo(QStringLiteral("127.0.0.1"), name, pin, service().port()));
        // An error or a disconnect ends the wait as well, so true means the client is in one of
        // these four states, not that the host admitted it. Tests that need admission check for it
        // separately.
        return QTest::qWaitFor([&] {
            return t.client->status() == lan::GarcomClientStatus::pendingApproval
                || t.client->status() == lan::GarcomClientStatus::connected
                || t.client->status() == lan::GarcomClientStatus::error
                || t.client->status() == lan::GarcomClientStatus::disconnected;
        }, mesavo::test::scaled(3000));
    }

    static bool waitClientStatusConnected(lan::LocalNetClient& c)
    {
        return QTest::qWaitFor([&] { return c.status() == lan::GarcomClientStatus::connected; }, mesavo::test::scaled(3000));
    }

    // Searches the collected messages instead of the client's status, so the rejection is found
    // even if the status has moved on. The list is not cleared between calls, so an earlier
    // rejection of the same terminal also satisfies it.
    static bool waitRejected(const LanTerminal& t)
    {
        return QTest::qWaitFor([&] { return t.errors.contains(QStringLiteral("Conexão rejeitada pelo Host")); }, 3000);
    }

    // Counts on the host's side; a terminal's own status may change a moment earlier or later.
    int clientsIn(GarcomConnectionState s)
    {
        int n = 0;
        for (const auto& c : service().getClients())
            n += c.state == s ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the order here matters: dataDir holds the store's
    // file and must outlast the store, and messenger comes before firewallHost, which keeps a
    // reference to it.
    TempDataDir dataDir;
    ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    PreferenceStore store{dataDir.filePath(QStringLiteral("prefs.sqlite"))};
    std::shared_ptr<lan::test::FakePinStore> pins = std::make_shared<lan::test::FakePinStore>();
    std::shared_ptr<lan::test::FakeKeepAwake> keepAwake = std::make_shared<lan::test::FakeKeepAwake>();
    std::shared_ptr<lan::test::FakeNotifier> notifier = std::make_shared<lan::test::FakeNotifier>();
    std::shared_ptr<LanAdminAnalytics> analytics = std::make_shared<LanAdminAnalytics>();
    std::shared_ptr<ui::DesktopLanHost> host;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppLocalizations> l10n;
    ui::test::FakeServices fakes;
    ui::test::FakeWindowControl window;
    std::unique_ptr<ui::DesktopScope> scope;
    QStringList transitions;
    engine::LocalMessenger messenger;
    ScriptedFirewallHost firewallHost{messenger};
    ui::LanAdminContext context;
    QWidget root;
    std::deque<std::unique_ptr<LanTerminal>> terminals;
};

} // namespace mesavo::test
