/*
 * Keeps the rows loaded so far and hands out requests that the caller runs, reporting back through
 * accept() or fail() with the request's generation.
 */
#include "printing/print_log_pager.h"

namespace mesavo {

PrintLogPager::Request PrintLogPager::restart(PrintLogFilter filter)
{
    filter.offset.reset();
    filter.after.reset();
    filter.pageSize.reset();
    m_filter = std::move(filter);
    m_rows.clear();
    m_hasMore = true;
    m_loading = true;
    ++m_generation;
    return request();
}

std::optional<PrintLogPager::Request> PrintLogPager::next()
{
    if (m_loading || !m_hasMore)
        return std::nullopt;
    m_loading = true;
    return request();
}

PrintLogPager::Request PrintLogPager::request() const
{
    Request r{m_filter, m_generation};
    r.filter.pageSize = kPageSize;
    if (!m_rows.isEmpty())
        r.filter.after = PrintLogCursor{m_rows.last().data, m_rows.last().id};
    return r;
}

bool PrintLogPager::accept(quint64 generation, const QList<PrintLogEntry>& page)
{
    if (generation != m_generation)
        return false;
    m_rows += page;
    // A full last page leaves m_hasMore set, so exactly 50 rows take a second, empty page to end.
    if (page.size() < kPageSize)
        m_hasMore = false;
    m_loading = false;
    return true;
}

bool PrintLogPager::fail(quint64 generation)
{
    if (generation != m_generation)
        return false;
    // m_hasMore and the rows stay as they were, so next() can ask for the same page again.
    m_loading = false;
    return true;
}

} // namespace mesavo
