#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Printing as the diagnostics read it: the print log and the printer jobs go to. Entries carry at least
// "data" (ISO-8601 job time) and, for failures, "mensagem". Either log call may fail; the caller then counts
// it as no entry.
class PrintLogPort {
public:
    virtual ~PrintLogPort() = default;
    virtual QCoro::Task<std::optional<QVariantMap>> obterUltimoErroImpressao() = 0;
    virtual QCoro::Task<std::optional<QVariantMap>> obterUltimoLogImpressao(bool success = true) = 0;
    // The printer a receipt prints on now: the chosen receipt printer when it is installed, else the system's
    // default (else its first) queue; none when the system has no printer. Throws when the printers cannot
    // be listed.
    virtual QCoro::Task<std::optional<QString>> printerInUse() = 0;
};

} // namespace mesavo
