#pragma once

#include "printing/print_facade.h"
#include "state/ports/print_log_port.h"

#include <functional>

namespace mesavo {

// What the diagnostics read of this desktop's printing: the print log its jobs write and the printer its
// receipts go to (the chosen receipt printer when installed, else the system's default queue).
class PrintingDiagnostics final : public PrintLogPort {
public:
    // Asked at each read, so the log is opened only when a check runs.
    explicit PrintingDiagnostics(std::function<PrintDependencies()> deps);

    QCoro::Task<std::optional<QVariantMap>> obterUltimoErroImpressao() override;
    QCoro::Task<std::optional<QVariantMap>> obterUltimoLogImpressao(bool success = true) override;
    QCoro::Task<std::optional<QString>> printerInUse() override;

private:
    std::function<PrintDependencies()> m_deps;
};

} // namespace mesavo
