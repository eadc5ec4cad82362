/*
 * Holds one process-wide messenger pointer, atomic so that threads can share it, without owning
 * the messenger.
 */
#include "engine/application_messenger.h"

#include <atomic>

namespace mesavo::engine {

namespace {
std::atomic<Messenger*> g_messenger{nullptr};
}

void setApplicationMessenger(Messenger* messenger)
{
    g_messenger.store(messenger);
}

Messenger* applicationMessenger()
{
    return g_messenger.load();
}

} // namespace mesavo::engine
