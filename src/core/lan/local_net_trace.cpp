/*
 * Writes a line to Qt's debug output only when it contains a failure marker; the match is
 * case-sensitive, so "erro" alone stays silent.
 */
#include "lan/local_net_trace.h"

#include <QDebug>

namespace mesavo::lan {

bool localNetTraceShown(const QString& text)
{
    return text.contains(QLatin1String("Erro")) || text.contains(QLatin1String("ERRO"))
        || text.contains(QLatin1String("Falha")) || text.contains(QStringLiteral("❌"));
}

void localNetTrace(const QString& text)
{
    if (localNetTraceShown(text))
        qDebug().noquote() << text;
}

} // namespace mesavo::lan
