#pragma once

// The program's online orders: the runtime bound into the state's ports over the program's services, and
// the shell's question whether this desktop receives the store's orders.

#include "shell/ports/desktop_ports.h"
#include "state/ports/app_state_ports.h"

#include <functional>
#include <memory>

#include "online/online_service_config.h"

#include <qcoro/qcorotask.h>

namespace mesavo {
class PreferenceStore;
}
namespace mesavo::cloud {
class CloudApp;
class SecretStore;
}
namespace mesavo::lan {
class LocalNetService;
}

namespace mesavo::ui {

// lanHost gives the desktop's LAN host when the runtime starts (none: no LAN status events).
void bindProgramOnlineOrders(AppStatePorts& ports, std::function<lan::LocalNetService*()> lanHost);

// Where the store data page's short-lived online client talks to and keeps the device record.
struct OnlineProfilePushTarget {
    online::OnlineServiceConfig config;
    cloud::SecretStore* secrets = nullptr;
    // The program's: the remote services' configuration and the keyring, the data folder beside the store's file.
    static OnlineProfilePushTarget program(const PreferenceStore& store);
};

// The store data page's push of the business profile to the online store, over the company account of cloud.
std::function<QCoro::Task<>()> onlineProfilePush(cloud::CloudApp& cloud, PreferenceStore& store, OnlineProfilePushTarget target);

// Answers from the runtime of the state the function gives; no state or no runtime: not receiving.
std::shared_ptr<OnlineReceiverPort> programOnlineReceiver(std::function<AppState*()> state);

} // namespace mesavo::ui
