/*
 * Joins rows of cells into one CSV string: encodeCsv places the separators and encodeCell escapes
 * each cell first, so a comma or line break inside a text never reads as a separator.
 */
#include "reports/export/csv_table.h"

namespace mesavo::reports::exports {

namespace {

QString encodeCell(const CsvCell& cell)
{
    QString text = cell.text;
    if (!cell.numeric && !text.isEmpty()) {
        const QChar first = text.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            text.prepend(u'\'');
    }
    // Tested after the apostrophe is added, so that mark ends up inside the quotes: =A,1 becomes
    // "'=A,1".
    const bool quote = text.contains(u',') || text.contains(u'\n') || text.contains(u'\r') || text.contains(u'"')
        || text.startsWith(u' ') || text.endsWith(u' ');
    if (!quote)
        return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

QString encodeCsv(const QList<CsvRow>& rows)
{
    QString out;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += QStringLiteral("\r\n");
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (c > 0)
                out += u',';
            out += encodeCell(rows[r][c]);
        }
    }
    return out;
}

} // namespace mesavo::reports::exports
