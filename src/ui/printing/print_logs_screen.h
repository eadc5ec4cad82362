#pragma once

#include "printing/print_facade.h"
#include "printing/print_log_pager.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class ShareHandOff;
} // namespace mesavo

namespace mesavo::ui {

class Chip;
class PrintLogReplayer;

using PrintLogRange = std::pair<QDate, QDate>;

// What the log screen reads and prints through. Empty members take the program's.
struct PrintLogsScreenDeps {
    DatabaseService* log = nullptr;
    // What a reprint's print service is made with.
    std::function<PrintDependencies()> printing;
    // The exports are copied through it.
    std::shared_ptr<ShareHandOff> share;
    // One page of the log; the store's worker-thread read by default.
    std::function<QCoro::Task<QList<PrintLogEntry>>(PrintLogFilter)> listPage;
    // The date-range picker: two calendars in one dialog; none when cancelled.
    std::function<QCoro::Task<std::optional<PrintLogRange>>(QWidget*, std::optional<PrintLogRange>)> pickRange;
    // Prints a failed row's job again; none: only legacy orders are reprinted.
    std::shared_ptr<PrintLogReplayer> replay;
};

// Every print job with its outcome: filtered by outcome and dates, paged as it scrolls, copied as CSV or
// text, cleared, and a failed job printed again from its row: a receipt, ticket or report rebuilt from its
// type and reference, or a legacy order. A failed row that names no job it can be built from shows no
// replay mark. Pushed over the work area.
class PrintLogsScreen : public QWidget {
    Q_OBJECT
public:
    PrintLogsScreen(const AppLocalizations& l10n, PrintLogsScreenDeps deps, QWidget* parent = nullptr);

    // Pushes the screen over the work area that holds from; completes when it closes.
    static QCoro::Task<> open(QWidget* from, const AppLocalizations& l10n, PrintLogsScreenDeps deps);

    const PrintLogPager& pager() const { return m_pager; }
    // The menu's entries, by their values: "refresh", "clear", "range", "range_clear", "csv", "txt".
    void choose(const QString& value);
    void setOutcomeFilter(std::optional<bool> success);
    QCoro::Task<> retry(PrintLogEntry row);
    // Whether a row shows the replay mark: it failed and names a job that can be printed again.
    bool offersReplay(const PrintLogEntry& row) const;
    QCoro::Task<> exportRows(bool csv);
    QCoro::Task<> pickRange();
    void clearRange();
    QCoro::Task<> clearLogs();
    std::optional<PrintLogRange> range() const;

    static std::pair<QDate, QDate> allowedRange(const QDate& today);

private:
    void restart();
    void fetchNext();
    QCoro::Task<> load(PrintLogPager::Request request);
    PrintLogFilter currentFilter() const;
    void render();
    void maybeFetchOnScroll();
    QWidget* rowWidget(const PrintLogEntry& row, QWidget* parent);

    const AppLocalizations& m_l10n;
    PrintLogsScreenDeps m_deps;
    PrintLogPager m_pager;
    std::optional<bool> m_success;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    Chip* m_all = nullptr;
    Chip* m_ok = nullptr;
    Chip* m_failed = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_empty = nullptr;
    qsizetype m_shownCount = 0;
    quint64 m_shownGeneration = 0;
};

} // namespace mesavo::ui
