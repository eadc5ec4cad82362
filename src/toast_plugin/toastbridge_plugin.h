#pragma once

#define TOASTBRIDGE_EXPORT __attribute__((visibility("default")))

namespace mesavo::engine {
class PluginRegistrar;
}

// The library's only export: creates the notification plug-in on the registrar the host got from the engine
// for "WindowsNotificationPluginCApi", opens its channel and hands the plug-in to the registrar.
extern "C" TOASTBRIDGE_EXPORT void WindowsNotificationPluginCApiRegisterWithRegistrar(
    mesavo::engine::PluginRegistrar* registrar);
