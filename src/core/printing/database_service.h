#pragma once

#include "models/legacy_records.h"
#include "models/local_date_time.h"

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace mesavo {

// The print log could not be opened, read or written.
class PrintLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of the print log.
struct PrintLogEntry {
    qint64 id = 0;
    QString tipo;
    std::optional<QString> referencia;
    bool sucesso = false;
    std::optional<QString> mensagem;
    QString data; // local time of writing, "2025-03-07T14:05:09.120000"
    // The six keys "id", "tipo", "referencia", "sucesso" (1 or 0), "mensagem", "data"; absent texts are null.
    QVariantMap toMap() const;
    bool operator==(const PrintLogEntry&) const = default;
};

// The last row a screen shows: the next page starts after it in the log's fixed order.
struct PrintLogCursor {
    QString data;
    qint64 id = 0;
    bool operator==(const PrintLogCursor&) const = default;
};

struct PrintLogFilter {
    std::optional<bool> success;
    std::optional<LocalDateTime> startDay; // from this moment on
    std::optional<LocalDateTime> endDay;   // up to the end of this day
    std::optional<qint64> offset;
    std::optional<qint64> pageSize;
    // Rows after this one (older, then lower id): pages that stay put while new jobs are logged.
    std::optional<PrintLogCursor> after;
};

// The print log: one row per print job, in the SQLite file "mesavo.db", plus the read-only table of legacy
// orders. Safe to call from any thread: every call opens its own connection and writes are serialised, so
// jobs finishing together each keep their row. Rows come back newest first (then by id), a fixed order
// that pages can rely on.
class DatabaseService {
public:
    // Creates the file and its tables when absent; throws PrintLogError.
    explicit DatabaseService(QString filePath);
    DatabaseService(const DatabaseService&) = delete;
    DatabaseService& operator=(const DatabaseService&) = delete;

    // "mesavo.db" in the application-data folder, opened on first use.
    static DatabaseService& instance();
    static QString defaultFilePath();
    const QString& filePath() const { return m_filePath; }

    // Stamped with the clock's local time; returns the row written.
    PrintLogEntry registrarLogImpressao(const QString& tipo, const std::optional<QString>& referencia, bool sucesso,
                                        const std::optional<QString>& mensagem);
    QList<PrintLogEntry> listarLogsFiltrado(const PrintLogFilter& filter = {});
    std::optional<PrintLogEntry> obterUltimoLogImpressao(std::optional<bool> success = std::nullopt);
    std::optional<PrintLogEntry> obterUltimoErroImpressao() { return obterUltimoLogImpressao(false); }
    // The number of rows deleted.
    qint64 limparLogs();
    std::optional<Pedido> obterPedido(qint64 id);
    // Only the legacy import and tests store these; nothing in the running system writes them.
    void storeLegacyPedido(const Pedido& pedido);

    // The same reads on a worker thread, for screens; errors reach the awaiting caller as PrintLogError.
    // The service must outlive the call (the program's instance does).
    QCoro::Task<QList<PrintLogEntry>> listarLogsFiltradoAsync(PrintLogFilter filter = {});
    QCoro::Task<std::optional<PrintLogEntry>> obterUltimoLogImpressaoAsync(std::optional<bool> success = std::nullopt);
    QCoro::Task<std::optional<PrintLogEntry>> obterUltimoErroImpressaoAsync() { return obterUltimoLogImpressaoAsync(false); }
    QCoro::Task<qint64> limparLogsAsync();
    QCoro::Task<std::optional<Pedido>> obterPedidoAsync(qint64 id);

private:
    class Connection;
    QString m_filePath;
    std::mutex m_mutex;
};

} // namespace mesavo
