#pragma once

#include "printing/database_service.h"

#include <QList>
#include <QString>

namespace mesavo {

// The print log as the screen copies it. CSV: the header "id;tipo;referencia;sucesso;mensagem;data", ";"
// between fields and a line break after every line; line breaks inside a message become spaces. The fields
// carry outside text (order references, sector names, printers' own words), so a field that starts with
// "=", "+", "-", "@", a tab or a CR gets a leading "'" and one holding ";", a quote, a CR or a LF is quoted
// (inner quotes doubled): a spreadsheet neither shifts the columns nor runs it.
QString printLogsCsv(const QList<PrintLogEntry>& rows);
// One line per row: "[data] tipo ref=referencia ok=1 msg=mensagem", a missing reference written null.
QString printLogsText(const QList<PrintLogEntry>& rows);
// One CSV field of the dialect above.
QString printLogCsvField(QString field);

} // namespace mesavo
