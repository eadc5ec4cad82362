#include "lan/client/local_net_connection_error.h"

#include "l10n/app_localizations_lookup.h"

namespace mesavo::lan {

QString formatLocalNetConnectionError(QAbstractSocket::SocketError error, const QString& errorText,
                                      const QString& host, int port)
{
    const QString message = errorText.toLower();
    // The waiter reads it on this desktop: the language chosen here.
    const auto l10n = lookupInterfaceAppLocalizations();
    // Qt reports EHOSTUNREACH and ENETUNREACH as a NetworkError with these texts: they are the no-route case,
    // as the operating system's codes would be.
    if (message.contains(QLatin1String("no route to host")) || message.contains(QLatin1String("host unreachable"))
        || message.contains(QLatin1String("network unreachable")))
        return l10n->uiLocalNetSemRotaHost(host, port);
    if (message.contains(QLatin1String("connection refused")) || error == QAbstractSocket::ConnectionRefusedError)
        return l10n->uiLocalNetServidorRecusouConexao(host, port);
    if (message.contains(QLatin1String("timed out")) || error == QAbstractSocket::SocketTimeoutError)
        return l10n->uiLocalNetTempoEsgotadoConectar(host, port);
    if (message.contains(QLatin1String("network is unreachable")))
        return l10n->uiLocalNetRedeIndisponivelAcessar(host, port);
    return errorText;
}

QString localNetShownFailure(const QString& wireText)
{
    for (const QLatin1String prefix : {QLatin1String("Exception: "), QLatin1String("Bad state: ")})
        if (wireText.startsWith(prefix))
            return wireText.mid(prefix.size());
    return wireText;
}

} // namespace mesavo::lan
