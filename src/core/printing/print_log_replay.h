#pragma once

#include <QString>
#include <optional>

namespace mesavo {

// The job a print-log row names, as far as its type and reference tell it.
struct PrintLogReplayTarget {
    enum class Kind { detailedReceipt, productionTicket, cashReport, dailySummary, testPage, legacyOrder };
    Kind kind = Kind::detailedReceipt;
    // The order's reference (its id, "remote_" + its id, or an online order's source reference), the cash
    // session's id, the summary's date as ISO-8601 text, or the legacy order's id.
    QString key;
    // Production tickets: the sector id of "pedido_producao_<id>" ("complete" for the complete ticket).
    QString sectorId;
};

// None for a row that names no job it could be built again from: a delivery receipt (its reference is the
// order's label, which many orders share), the couriers' report (only its period's start is kept), a type
// this system does not write, or a missing reference.
std::optional<PrintLogReplayTarget> printLogReplayTarget(const QString& tipo, const std::optional<QString>& referencia);

} // namespace mesavo
