#pragma once

#include <QString>

namespace mesavo::lan {

// The LAN host's diagnostic console: only lines that report a failure ("Erro", "ERRO", "Falha", "❌") are
// written, so the chatty traces of every frame stay off the console.
bool localNetTraceShown(const QString& text);
void localNetTrace(const QString& text);

} // namespace mesavo::lan
