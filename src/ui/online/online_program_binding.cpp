/*
 * Joins online ordering to the program's shared services. One function puts a runtime factory into
 * the state's ports, and the dependencies are gathered only when that factory runs. Another
 * returns a function that pushes the stored business profile through an account binding made for
 * that one push. The last returns an object that asks the current state's runtime whether this
 * desktop receives orders. Shared services are passed on as plain pointers or references, so
 * ownership stays where it was.
 */
#include "online/online_program_binding.h"

#include "cloud/cloud_app.h"
#include "cloud/secret_store.h"
#include "config/remote_services_config.h"
#include "lan/local_net_service.h"
#include "notifications/desktop_order_alert_service.h"
#include "notifications/notification_service.h"
#include "online/company_account_port.h"
#include "online/desktop_online_order_alerts.h"
#include "online/online_menu_service.h"
#include "online/online_orders_runtime.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "support/company/company_account_port_binding.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace mesavo::ui {

namespace onlineprogram {

// Keeps the function rather than a state pointer, so each question is answered from the state that
// exists at that moment.
class ProgramOnlineReceiver final : public OnlineReceiverPort {
public:
    explicit ProgramOnlineReceiver(std::function<AppState*()> state) : m_state(std::move(state)) {}
    bool isResponsibleReceiver() const override
    {
        // The function is tested first because calling an empty std::function throws.
        AppState* state = m_state ? m_state() : nullptr;
        // Asking must not make a runtime the program never started.
        if (!state || !state->hasOnlineOrders())
            return false;
        // A missing runtime or a runtime without a receiver both count as not responsible.
        online::OnlineOrdersRuntime* runtime = online::onlineRuntimeOf(*state);
        return runtime && runtime->receiver() && runtime->receiver()->responsible();
    }

private:
    std::function<AppState*()> m_state;
};

online::CompanyAccountPort& programCompanyAccount()
{
    // The account signed in on the company page (its marker in the protected store).
    return support::CompanyAccountPortBinding::instance();
}

} // namespace onlineprogram

void bindProgramOnlineOrders(AppStatePorts& ports, std::function<lan::LocalNetService*()> lanHost)
{
    // The factory may run long after this call, so it holds its own copy of lanHost. It ignores
    // the state it is given and reads the shared preference store.
    ports.onlineOrders = online::onlineOrdersRuntimeFactory([lanHost](AppState&) {
        PreferenceStore& store = PreferenceStore::instance();
        online::OnlineOrdersRuntimeDeps deps;
        // The data folder is the one that holds the store's file: /home/u/data/prefs.json gives
        // /home/u/data.
        deps.config = online::OnlineServiceConfig::fromRemoteServices(config::RemoteServicesConfig::instance(),
                                                                       QFileInfo(store.filePath()).absolutePath());
        deps.account = &onlineprogram::programCompanyAccount();
        deps.secrets = &cloud::KeychainSecretStore::instance();
        deps.preferences = &store;
        deps.functions = &cloud::CloudApp::instance().functions();
        // The host is looked up when this hook is called, not when it is set. Using context as the
        // receiver ends the connection when context is destroyed, and the inner lambda drops the
        // signal's arguments.
        deps.lanStatus = [lanHost](QObject* context, std::function<void()> handler) {
            if (lan::LocalNetService* host = lanHost ? lanHost() : nullptr)
                QObject::connect(host, &lan::LocalNetService::statusChanged, context, [handler] { handler(); });
        };
        // The handler runs on every change of application state and is not told which one it was.
        deps.lifecycle = [](QObject* context, std::function<void()> handler) {
            if (qGuiApp)
                QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, context, [handler] { handler(); });
        };
        deps.alerts = std::make_shared<online::DesktopOnlineOrderAlerts>(notifications::DesktopOrderAlertService::instance(),
                                                                         notifications::NotificationService::instance());
        return deps;
    });
}

OnlineProfilePushTarget OnlineProfilePushTarget::program(const PreferenceStore& store)
{
    OnlineProfilePushTarget target;
    target.config = online::OnlineServiceConfig::fromRemoteServices(config::RemoteServicesConfig::instance(),
                                                                   QFileInfo(store.filePath()).absolutePath());
    target.secrets = &cloud::KeychainSecretStore::instance();
    return target;
}

namespace onlineprogram {

// Its arguments live in the frame: the function that started it may be gone before it ends.
QCoro::Task<> pushStoredProfile(cloud::CloudApp* cloud, PreferenceStore* store, OnlineProfilePushTarget target)
{
    // The account as the company page marked it, for as long as the push runs.
    support::CompanyAccountPortBinding account(*cloud, *store);
    auto sending = online::sendStoredBusinessProfile(target.config, account, *target.secrets, *store, cloud->functions());
    // Awaiting here keeps account and target alive in this frame until the push ends; an error
    // thrown by it reaches whoever awaits this task.
    co_await std::move(sending);
}

} // namespace onlineprogram

std::function<QCoro::Task<>()> onlineProfilePush(cloud::CloudApp& cloud, PreferenceStore& store, OnlineProfilePushTarget target)
{
    // Only target is owned by the returned function; cloud and store must outlive it and any push
    // it has started. Each call passes a fresh copy of target, so it can be called again.
    return [c = &cloud, s = &store, target = std::move(target)] { return onlineprogram::pushStoredProfile(c, s, target); };
}

std::shared_ptr<OnlineReceiverPort> programOnlineReceiver(std::function<AppState*()> state)
{
    return std::make_shared<onlineprogram::ProgramOnlineReceiver>(std::move(state));
}

} // namespace mesavo::ui
