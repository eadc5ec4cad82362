#pragma once

// The program's online orders: the runtime bound into the state's ports over the program's services, and
// the shell's question whether this desktop receives the store's orders.

#include "shell/ports/desktop_ports.h"
#include "state/ports/app_state_ports.h"

#include <functional>
#include <memory>

namespace mesavo::lan {
class LocalNetService;
}

namespace mesavo::ui {

// lanHost gives the desktop's LAN host when the runtime starts (none: no LAN status events).
void bindProgramOnlineOrders(AppStatePorts& ports, std::function<lan::LocalNetService*()> lanHost);

// Answers from the runtime of the state the function gives; no state or no runtime: not receiving.
std::shared_ptr<OnlineReceiverPort> programOnlineReceiver(std::function<AppState*()> state);

} // namespace mesavo::ui
