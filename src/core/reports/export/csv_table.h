#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace mesavo::reports::exports {

// A CSV cell: a text, or a number already written (numbers are never guarded).
struct CsvCell {
    QString text;
    bool numeric = false;
    static CsvCell number(QString digits) { return {std::move(digits), true}; }
    CsvCell() = default;
    CsvCell(QString t, bool n = false) : text(std::move(t)), numeric(n) {}
    CsvCell(const char* t) : text(QString::fromUtf8(t)) {}
};
using CsvRow = QList<CsvCell>;

// Comma-separated, CR LF between rows and none after the last. A cell is quoted when it holds a comma, a
// line break or a quote, or starts or ends with a space (quotes doubled inside). A text cell that starts
// with =, +, -, @, a tab or a CR gets a leading apostrophe, so spreadsheets do not run it as a formula.
QString encodeCsv(const QList<CsvRow>& rows);

} // namespace mesavo::reports::exports
