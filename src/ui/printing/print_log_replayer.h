#pragma once

#include "printing/database_service.h"
#include "printing/print_facade.h"
#include "printing/print_log_replay.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// What became of a reprint asked for from the print log.
struct PrintLogReplayOutcome {
    bool printed = false;
    QString message;
};

// Prints a failed row's job again, rebuilt from what the row names and what the state holds now.
class PrintLogReplayer {
public:
    virtual ~PrintLogReplayer() = default;
    // Whether the row names a job that can be built now (a legacy order is the log store's, not this).
    virtual bool canReplay(const PrintLogEntry& row) const = 0;
    virtual QCoro::Task<PrintLogReplayOutcome> replay(PrintLogEntry row) = 0;
};

// Over the application state: receipts and tickets of its orders, stored ones too (by id, "remote_" + id, or
// an online order's source reference), cash reports of its sessions, daily summaries of any day, test pages.
// A reprint is a logged job of the same type and reference.
class StatePrintLogReplayer final : public PrintLogReplayer {
public:
    StatePrintLogReplayer(AppState& state, const AppLocalizations& l10n, std::function<PrintDependencies()> printing);

    bool canReplay(const PrintLogEntry& row) const override;
    QCoro::Task<PrintLogReplayOutcome> replay(PrintLogEntry row) override;

private:
    struct FoundOrder {
        GenericOrderPtr order;
        QList<GenericOrderItem> lines;
    };
    std::optional<FoundOrder> findOrder(const QString& reference) const;
    bool canBuild(const PrintLogReplayTarget& target) const;
    QCoro::Task<PrintLogReplayOutcome> reprintTicket(FoundOrder found, PrintLogReplayTarget target);
    PrintDependencies dependencies() const;

    AppState& m_state;
    const AppLocalizations& m_l10n;
    std::function<PrintDependencies()> m_printing;
};

} // namespace mesavo::ui
