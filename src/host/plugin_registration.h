#pragma once

#include <QStringList>
#include <array>

namespace mesavo::engine {
class Engine;
class PluginRegistrar;
}

namespace mesavo::host {

struct PluginRegistration {
    const char* name; // the registrar's name
    void (*registerWithRegistrar)(engine::PluginRegistrar* registrar);
};

// The fifteen plug-ins in the fixed order of registration; the notification plug-in is sixth.
const std::array<PluginRegistration, 15>& pluginRegistrations();
QStringList pluginRegistrationNames();

// Registers every plug-in with the engine once, in the fixed order.
void registerPlugins(engine::Engine& engine);

} // namespace mesavo::host
