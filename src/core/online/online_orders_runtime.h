#pragma once

// Binds the online ordering client to the application: owns the device API client and, while the device is
// linked, one order receiver with its callbacks into the state (acceptance, closed orders, import, the
// once-only print, the alerts). Local order changes, the LAN host's status and the application's lifecycle
// become syncs. The state makes it on the first read of its onlineOrders and disposes it with itself.

#include "models/change_notifier.h"
#include "online/online_local_orders.h"
#include "online/online_orders_service.h"
#include "online/online_service_config.h"
#include "printing/print_facade.h"
#include "state/ports/online_orders_runtime_port.h"

#include <QObject>
#include <QCoroTask>

#include <QSet>

#include <functional>
#include <optional>
#include <memory>

namespace mesavo {
class AppState;
class PreferenceStore;
}
namespace mesavo::cloud {
class FunctionsClient;
class SecretStore;
}

namespace mesavo::online {

class CompanyAccountPort;
class OnlineMenuService;
class OnlineOrderAlertPort;

// Connects a handler to an outside event for as long as the context object lives.
using OnlineTriggerSource = std::function<void(QObject* context, std::function<void()> handler)>;

struct OnlineOrdersRuntimeDeps {
    OnlineServiceConfig config;
    CompanyAccountPort* account = nullptr;
    cloud::SecretStore* secrets = nullptr;
    PreferenceStore* preferences = nullptr;
    cloud::FunctionsClient* functions = nullptr;
    OnlineTriggerSource lanStatus; // none: no LAN host
    OnlineTriggerSource lifecycle; // none: nobody forwards the application's state
    std::function<PrintDependencies()> printDependencies; // none: the program's printers
    std::shared_ptr<OnlineOrderAlertPort> alerts;          // none: no alerts
};

// Tells waiters of a start that it ended; a task can be awaited only once.
class OnlineStartCompletion : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

class OnlineOrdersRuntime final : public OnlineOrdersRuntimePort, public ChangeNotifier {
public:
    OnlineOrdersRuntime(AppState& state, OnlineOrdersRuntimeDeps deps);
    ~OnlineOrdersRuntime() override;

    // The start, run once; later calls wait for the same start.
    QCoro::Task<> initialize();
    void didChangeAppLifecycleState();
    void dispose() override;
    bool disposed() const { return m_disposed; }

    OnlineMenuService& menuService() { return *m_menu; }
    OnlineOrdersService* receiver() const { return m_receiver.get(); }

    // The restore's pause: completes once a running sync has ended; until the release no sync changes a
    // local order. A receiver made meanwhile starts held.
    QCoro::Task<> holdLocalChanges();
    void releaseLocalChanges();

private:
    QCoro::Task<> start(std::shared_ptr<bool> alive);
    void startReceiver();
    void menuChanged();
    void changed();
    void syncReceiverActivity();
    void dropReceiver();
    OnlineOrdersCallbacks callbacks();
    QCoro::Task<> importOrder(OnlineOrderSnapshot snapshot);
    QCoro::Task<> printOnce(nlohmann::ordered_json record);
    void writeMarker(const QString& path, const QByteArray& content);

    AppState& m_state;
    OnlineOrdersRuntimeDeps m_deps;
    std::shared_ptr<OnlineOrderAlertPort> m_alerts;
    std::unique_ptr<OnlineMenuService> m_menu;
    std::unique_ptr<OnlineOrdersService> m_receiver;
    QString m_receiverDeviceId;
    std::unique_ptr<QObject> m_context; // owns the outside connections
    std::unique_ptr<OnlineStartCompletion> m_completion;
    ChangeNotifier::ListenerId m_menuListener = 0;
    ChangeNotifier::ListenerId m_receiverListener = 0;
    quint64 m_orderSubscription = 0;
    // The local orders from online ordering; the closed ones among them are kept until the next order
    // change, since a sync asks once per record.
    const OnlineLocalOrders& localOrders();
    OnlineLocalOrders m_localOrders;
    quint64 m_closedCacheSubscription = 0;
    std::optional<QSet<QString>> m_closedCache;
    bool m_startBegun = false;
    bool m_startFinished = false;
    bool m_starting = false;
    bool m_disposed = false;
    bool m_held = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The concrete runtime of the state, or none when the state holds the inert stand-in.
OnlineOrdersRuntime* onlineRuntimeOf(AppState& state);

// What the state's ports take: a runtime made with the dependencies the function gives for that state.
OnlineOrdersRuntimeFactory onlineOrdersRuntimeFactory(std::function<OnlineOrdersRuntimeDeps(AppState&)> deps);

// The push registration hook; on the desktop it holds nothing and completes at once.
class OnlinePushService {
public:
    static OnlinePushService& instance();
    QCoro::Task<> registerDevice(OnlineMenuService& menu);
};

} // namespace mesavo::online
