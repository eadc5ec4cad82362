#pragma once

#include <QString>
#include <optional>

namespace mesavo {

enum class DiagnosticStatus { ok, warning, error, unknown };
// blocking and actionable results are the ones that need attention.
enum class DiagnosticRelevance { blocking, actionable, optional, info };

// One health check's identity and texts.
struct DiagnosticCheck {
    QString id;          // "printer", "waiter_network", "last_backup", "permissions", ...
    QString title;
    QString description;
    QString section;     // "system", "operations" or "local_network": where the check is fixed
    std::optional<QString> actionKey; // the screen the check's action opens, e.g. "backup", "printer"
    bool operator==(const DiagnosticCheck&) const = default;
};

// One check's outcome.
struct DiagnosticResult {
    DiagnosticCheck check;
    DiagnosticStatus status = DiagnosticStatus::unknown;
    QString summary;
    QString details; // hints joined with " | ", possibly empty
    std::optional<QString> actionLabel;
    bool operational = false; // a check of the "operations" section
    DiagnosticRelevance relevance = DiagnosticRelevance::info;

    bool needsAttention() const
    {
        return relevance == DiagnosticRelevance::blocking || relevance == DiagnosticRelevance::actionable;
    }
    bool operator==(const DiagnosticResult&) const = default;
};

} // namespace mesavo
