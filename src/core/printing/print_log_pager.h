#pragma once

#include "printing/database_service.h"

#include <QList>
#include <optional>

namespace mesavo {

// The print log screen's paging. Pages of 50 start after the last row shown (keyset), so a job logged while
// the screen is open neither repeats nor skips a row. A restart (a filter, the refresh, a clear, a reprint)
// always runs at once: it bumps the load counter, and a page that arrives for an older counter is dropped.
// Scrolled pages wait for the running load. A page shorter than 50 ends the paging.
class PrintLogPager {
public:
    static constexpr qint64 kPageSize = 50;

    struct Request {
        PrintLogFilter filter;
        quint64 generation = 0;
    };

    // Empties the rows and asks for the first page under this filter (its paging fields are ignored).
    Request restart(PrintLogFilter filter);
    // The next page, or none while a load runs or when no more rows may exist.
    std::optional<Request> next();
    // A page arrived: false (and nothing changes) when a restart came after it was asked for.
    bool accept(quint64 generation, const QList<PrintLogEntry>& page);
    // The load failed: the loading flag clears when it was the running one; false when it was dropped.
    bool fail(quint64 generation);

    const QList<PrintLogEntry>& rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    const PrintLogFilter& filter() const { return m_filter; }
    quint64 generation() const { return m_generation; }

private:
    Request request() const;

    PrintLogFilter m_filter;
    QList<PrintLogEntry> m_rows;
    bool m_loading = false;
    bool m_hasMore = true;
    quint64 m_generation = 0;
};

} // namespace mesavo
