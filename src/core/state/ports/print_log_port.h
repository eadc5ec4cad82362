#pragma once

#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// The print-log store as the diagnostics read it. Entries carry at least "data" (ISO-8601 job time) and, for
// failures, "mensagem". Either call may fail; the caller then counts it as no entry.
class PrintLogPort {
public:
    virtual ~PrintLogPort() = default;
    virtual QCoro::Task<std::optional<QVariantMap>> obterUltimoErroImpressao() = 0;
    virtual QCoro::Task<std::optional<QVariantMap>> obterUltimoLogImpressao(bool success = true) = 0;
};

} // namespace mesavo
