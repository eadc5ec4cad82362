/*
 * Throws std::logic_error with the caller's operation name leading the message.
 */
#include "state/app_state_providers.h"

#include <stdexcept>
#include <string>

namespace mesavo {

void throwNotBuiltYet(const char* operation)
{
    throw std::logic_error(std::string(operation) + ": not built yet");
}

} // namespace mesavo
