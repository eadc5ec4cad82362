#pragma once

#include <memory>

class QWidget;

namespace mesavo::engine {

class Messenger;

// The native side of a plug-in; the registrar that it was added to owns it for the engine's life.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// What a plug-in gets from the engine at registration. An interface, so that a plug-in in its own library
// always calls the engine's implementation.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;

    // The platform end of the engine's messenger.
    virtual Messenger* messenger() = 0;
    // The engine's view (the content widget of the main window); null when the engine has none.
    virtual QWidget* view() = 0;
    virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;
};

} // namespace mesavo::engine
