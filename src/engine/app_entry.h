#pragma once

class QWidget;

namespace mesavo::engine {
class Messenger;
}

// The one C entry that the application library exports. The engine resolves it by name after loading
// data/app.so and calls it once, on the UI thread, after the host has registered its plug-ins.
#define MESAVO_APP_ENTRY_SYMBOL "mesavo_app_main"
#define MESAVO_APP_ABI_VERSION 1

extern "C" {

// Everything the application gets from the engine. Valid during the call, except content and messenger,
// which live until the engine shuts down.
struct MesavoAppContext {
    int abiVersion;                        // MESAVO_APP_ABI_VERSION of the engine that calls
    QWidget* content;                      // the engine's view: the application builds its interface in it
    mesavo::engine::Messenger* messenger;  // the application end of the engine's messenger
    int argc;                              // the entry arguments: the command line without the program name,
    const char* const* argv;               // UTF-8; an argument that was not valid text is an empty string
};

typedef int (*MesavoAppEntryFn)(const MesavoAppContext* context);
}
