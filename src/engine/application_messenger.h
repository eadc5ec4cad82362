#pragma once

namespace mesavo::engine {

class Messenger;

// The application end of the engine's messenger, for code inside the application library. The entry sets
// it once; until then it is null and channels opened on it answer nothing.
void setApplicationMessenger(Messenger* messenger);
Messenger* applicationMessenger();

} // namespace mesavo::engine
