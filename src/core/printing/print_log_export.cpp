/*
 * Turns print log rows into text, either as semicolon-separated CSV or as plain lines. For CSV,
 * each value of a row passes through printLogCsvField() before joining, so the separators added
 * afterwards are the only unquoted ones.
 */
#include "printing/print_log_export.h"

#include <QStringList>

namespace mesavo {

QString printLogCsvField(QString field)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before the quoting, so it ends up inside the quotes: =A1;B becomes
    // "'=A1;B".
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        field.prepend(u'\'');
    if (field.contains(u';') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n')) {
        // Inner quotes are doubled before the outer pair is added, or that pair would be doubled
        // too.
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
    }
    return field;
}

QString printLogsCsv(const QList<PrintLogEntry>& rows)
{
    QString out = QStringLiteral("id;tipo;referencia;sucesso;mensagem;data\n");
    for (const PrintLogEntry& row : rows) {
        QString message = row.mensagem.value_or(QString());
        // The pair is replaced first, so that a CR LF becomes one space instead of two.
        message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        message.replace(u'\n', u' ');
        message.replace(u'\r', u' ');
        const QStringList fields{QString::number(row.id), row.tipo, row.referencia.value_or(QString()),
                                 row.sucesso ? QStringLiteral("1") : QStringLiteral("0"), message, row.data};
        QStringList written;
        written.reserve(fields.size());
        for (const QString& f : fields)
            written.append(printLogCsvField(f));
        out += written.join(u';') + u'\n';
    }
    return out;
}

QString printLogsText(const QList<PrintLogEntry>& rows)
{
    QString out;
    for (const PrintLogEntry& row : rows) {
        out += u'[' + row.data + QStringLiteral("] ") + row.tipo + QStringLiteral(" ref=")
            + row.referencia.value_or(QStringLiteral("null")) + QStringLiteral(" ok=")
            + (row.sucesso ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(" msg=")
            + row.mensagem.value_or(QString()) + u'\n';
    }
    return out;
}

} // namespace mesavo
