/*
 * Passes each trace line to a replaceable process-wide sink, then prints it only when it contains
 * a failure word.
 */
#include "state/state_trace.h"

#include <QDebug>

namespace mesavo {

namespace {
StateTraceSink& sink()
{
    static StateTraceSink s;
    return s;
}
} // namespace

void appTrace(const QString& message)
{
    if (sink())
        sink()(message);
    if (message.contains(QLatin1String("Erro")) || message.contains(QLatin1String("ERRO")) ||
        message.contains(QLatin1String("Falha")))
        qDebug().noquote() << message;
}

StateTraceSink setStateTraceSink(StateTraceSink s)
{
    // After the swap the parameter holds the previous sink.
    std::swap(sink(), s);
    return s;
}

} // namespace mesavo
