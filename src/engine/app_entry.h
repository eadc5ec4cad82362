#pragma once

class QWidget;

// The one C entry that the application library exports. The engine resolves it by name after loading
// data/app.so and hands it the content widget and the entry arguments (UTF-8, without the program name).
#define MESAVO_APP_ENTRY_SYMBOL "mesavo_app_main"
extern "C" {
typedef int (*MesavoAppEntryFn)(QWidget* content, int argc, const char* const* argv);
}
