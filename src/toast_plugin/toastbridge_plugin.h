#pragma once

#define TOASTBRIDGE_EXPORT __attribute__((visibility("default")))

namespace mesavo::toast {

// Registers the notification plug-in with the host. Filled in with the notification channel.
TOASTBRIDGE_EXPORT void registerToastBridgePlugin();

} // namespace mesavo::toast
