#pragma once

#include <QString>
#include <functional>

namespace mesavo {

// The state layer's trace: every line goes to the installed sink (tests), and only lines that report a
// failure ("Erro", "ERRO" or "Falha") reach the debug console. Lines carry ids and counts, never record
// contents.
void appTrace(const QString& message);

using StateTraceSink = std::function<void(const QString&)>;
// Returns the previous sink; an empty sink removes it.
StateTraceSink setStateTraceSink(StateTraceSink sink);

} // namespace mesavo
