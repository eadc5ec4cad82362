#pragma once

#include <QAbstractSocket>
#include <QString>

namespace mesavo::lan {

// The waiter's text for a failed connection to host:port: no route, refusal, time-out and unreachable
// network by the lower-cased error text or by Qt's socket error, otherwise the error's own text.
QString formatLocalNetConnectionError(QAbstractSocket::SocketError error, const QString& errorText,
                                      const QString& host, int port);

// A host's failure text as the waiter reads it: the host sends its failures with the exception's kind in
// front ("Exception: ", "Bad state: "), which terminals of other versions show as received; this one drops it.
QString localNetShownFailure(const QString& wireText);

} // namespace mesavo::lan
