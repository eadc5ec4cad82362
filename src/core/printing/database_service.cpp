/*
 * Keeps the print log and a table of orders in one SQLite file. The constructor creates the
 * folder, tables and index, and after that each blocking method takes the mutex, opens a
 * Connection of its own, runs prepared statements and copies the result out. Lock, connection and
 * query are declared in that order, so the query goes first, then the connection closes, and only
 * then is the mutex released. The Async methods run their blocking counterparts on a worker
 * through guarded and rethrow a failure on the awaiting side.
 */
#include "printing/database_service.h"

#include "models/clock.h"
#include "models/json_read.h"
#include "state/async_support.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace mesavo {

namespace {

// The one text form of "data": fixed width, so comparing texts orders rows by time.
QString stampText(const LocalDateTime& moment)
{
    // A text ending in ".120" has 23 characters and becomes ".120000" with 26. Unpadded, the same
    // moment in two lengths would compare as unequal, and the range conditions and the page cursor
    // would misplace rows.
    QString text = moment.toIsoString();
    if (text.size() == 23) // milliseconds only
        text += QStringLiteral("000");
    return text;
}

std::optional<QString> optionalText(const QVariant& value)
{
    // SQL NULL becomes an absent value, while an empty text stays a present, empty string.
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// A worker's result or its error, rethrown on the awaiting side.
template <typename T>
struct Guarded {
    // guarded fills exactly one of the two fields; take relies on that when it dereferences value
    // without a check.
    std::optional<T> value;
    std::exception_ptr error;
    // Moves the value out, so it may be called once per result.
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

// Catches everything fn throws and keeps it as an exception_ptr, so the original type survives the
// change of thread. fn must return a value, since std::optional cannot hold void.
template <typename Fn>
auto guarded(Fn fn) -> Guarded<decltype(fn())>
{
    try {
        return {fn(), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// A null QVariant that still carries the string type binds as SQL NULL.
QVariant nullable(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString)); }

} // namespace

// A connection of this call's own, so the store can be used from any thread; closed when the call ends.
class DatabaseService::Connection {
public:
    // Qt keeps connections in a registry by name, and a second one under a used name would replace
    // the first. The UUID keeps simultaneous calls apart.
    explicit Connection(const QString& filePath)
        : m_name(QStringLiteral("mesavo_print_log_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(filePath);
        // Takes effect only when set before open. A statement that meets another connection's lock
        // then waits up to 5000 ms before it fails as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw PrintLogError("Could not open the print log: " + db.lastError().text().toStdString());
    }
    // The inner block drops the local handle before removeDatabase, which expects no handle or
    // query on the connection to be left. Callers must therefore let their QSqlQuery go before the
    // Connection, as declaring it later does.
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Binds values to the "?" marks by position, so the list must follow the order of the marks in
    // sql. The returned query still reads through this connection and must not outlive it.
    QSqlQuery run(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.prepare(sql))
            throw PrintLogError("Print log query failed: " + query.lastError().text().toStdString());
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!query.exec())
            throw PrintLogError("Print log query failed: " + query.lastError().text().toStdString());
        return query;
    }

private:
    QString m_name;
};

QVariantMap PrintLogEntry::toMap() const
{
    // Absent texts become invalid variants, and sucesso is given as 1 or 0 as in the table.
    const auto text = [](const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); };
    return {{QStringLiteral("id"), id},
            {QStringLiteral("tipo"), tipo},
            {QStringLiteral("referencia"), text(referencia)},
            {QStringLiteral("sucesso"), sucesso ? 1 : 0},
            {QStringLiteral("mensagem"), text(mensagem)},
            {QStringLiteral("data"), data}};
}

DatabaseService::DatabaseService(QString filePath) : m_filePath(std::move(filePath))
{
    // SQLite creates a missing file but not a missing folder, so this comes before the first
    // connection.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    std::lock_guard lock(m_mutex);
    Connection c(m_filePath);
    // The journal mode is stored in the database file, so connections opened later use it without
    // asking again. With it, readers and a writer do not block each other.
    c.run(QStringLiteral("PRAGMA journal_mode=WAL"));
    c.run(QStringLiteral("CREATE TABLE IF NOT EXISTS print_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, tipo TEXT NOT NULL, "
                         "referencia TEXT, sucesso INTEGER NOT NULL, mensagem TEXT, data TEXT NOT NULL)"));
    // Holds the two columns the listing sorts by, so SQLite can walk it backwards instead of
    // sorting the rows.
    c.run(QStringLiteral("CREATE INDEX IF NOT EXISTS print_logs_by_data ON print_logs (data, id)"));
    c.run(QStringLiteral("CREATE TABLE IF NOT EXISTS pedidos (id INTEGER PRIMARY KEY, cliente TEXT NOT NULL, "
                         "data TEXT NOT NULL, itens TEXT NOT NULL)"));
}

QString DatabaseService::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("mesavo.db"));
}

DatabaseService& DatabaseService::instance()
{
    // Built on the first call, with concurrent first callers waiting for it. If the constructor
    // throws, the next call tries again.
    static DatabaseService service(defaultFilePath());
    return service;
}

PrintLogEntry DatabaseService::registrarLogImpressao(const QString& tipo, const std::optional<QString>& referencia,
                                                     bool sucesso, const std::optional<QString>& mensagem)
{
    // The stamp is taken before waiting for the lock, so it tells when the call was made rather
    // than when the row went in. The id stays 0 until the insert has given one.
    PrintLogEntry entry{0, tipo, referencia, sucesso, mensagem, stampText(Clock::now())};
    std::lock_guard lock(m_mutex);
    Connection c(m_filePath);
    QSqlQuery q = c.run(QStringLiteral("INSERT INTO print_logs (tipo, referencia, sucesso, mensagem, data) VALUES (?, ?, ?, ?, ?)"),
                        {tipo, nullable(referencia), sucesso ? 1 : 0, nullable(mensagem), entry.data});
    entry.id = q.lastInsertId().toLongLong();
    return entry;
}

QList<PrintLogEntry> DatabaseService::listarLogsFiltrado(const PrintLogFilter& filter)
{
    // Each condition adds its "?" marks and its values together; adding one without the other, or
    // in another order, would shift all later bindings.
    QStringList conditions;
    QVariantList values;
    if (filter.success) {
        conditions << QStringLiteral("sucesso = ?");
        values << (*filter.success ? 1 : 0);
    }
    if (filter.startDay) {
        conditions << QStringLiteral("data >= ?");
        values << stampText(*filter.startDay);
    }
    // The bound is exclusive and one day later: midnight of 7 March gives everything before
    // midnight of 8 March. A time of day in endDay would move the bound with it.
    if (filter.endDay) {
        conditions << QStringLiteral("data < ?");
        values << stampText(filter.endDay->addDays(1));
    }
    // With a cursor of some stamp and id 7, a row of the same stamp and id 6 is kept, id 8 is
    // dropped, and any older stamp is kept.
    if (filter.after) {
        // The order below as a row value, so print_logs_by_data finds where the page starts.
        conditions << QStringLiteral("(data, id) < (?, ?)");
        values << filter.after->data << filter.after->id;
    }
    QString sql = QStringLiteral("SELECT id, tipo, referencia, sucesso, mensagem, data FROM print_logs");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY data DESC, id DESC");
    // SQLite accepts OFFSET only after a LIMIT, so an offset alone still needs a limit value.
    if (filter.pageSize || filter.offset) {
        // SQLite takes a negative limit as "no limit".
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        // A negative page size is raised to 0 and returns no rows; passed on unchanged it would
        // mean no limit. A negative offset counts as 0.
        values << (filter.pageSize ? std::max<qint64>(0, *filter.pageSize) : qint64(-1))
               << std::max<qint64>(0, filter.offset.value_or(0));
    }
    std::lock_guard lock(m_mutex);
    Connection c(m_filePath);
    QSqlQuery q = c.run(sql, values);
    QList<PrintLogEntry> rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), optionalText(q.value(2)), q.value(3).toInt() == 1,
                     optionalText(q.value(4)), q.value(5).toString()});
    return rows;
}

std::optional<PrintLogEntry> DatabaseService::obterUltimoLogImpressao(std::optional<bool> success)
{
    PrintLogFilter filter;
    filter.success = success;
    filter.pageSize = 1;
    // No lock is taken here, because the listing takes the same non-recursive mutex and would
    // deadlock.
    const QList<PrintLogEntry> rows = listarLogsFiltrado(filter);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

qint64 DatabaseService::limparLogs()
{
    std::lock_guard lock(m_mutex);
    Connection c(m_filePath);
    // AUTOINCREMENT keeps its counter through a DELETE, so ids of cleared rows are not given out
    // again.
    return c.run(QStringLiteral("DELETE FROM print_logs")).numRowsAffected();
}

std::optional<Pedido> DatabaseService::obterPedido(qint64 id)
{
    std::lock_guard lock(m_mutex);
    Connection c(m_filePath);
    QSqlQuery q = c.run(QStringLiteral("SELECT id, cliente, data, itens FROM pedidos WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    Pedido pedido;
    pedido.id = q.value(0).toInt();
    pedido.customer = q.value(1).toString();
    // A date that does not parse becomes a default LocalDateTime instead of failing the whole
    // order.
    pedido.date = LocalDateTime::parse(q.value(2).toString()).value_or(LocalDateTime());
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // array, so the order comes back with no items.
    const Json items = Json::parse(q.value(3).toString().toStdString(), nullptr, false);
    // Entries that are not objects are skipped. A missing quantity or price counts as 0, and a
    // quantity of 2.9 is cut to 2.
    if (items.is_array())
        for (const Json& j : items)
            if (j.is_object())
                pedido.items.append({json::textFormOr(j, "name"), int(j.value("quantity", 0.0)), j.value("price", 0.0)});
    return pedido;
}

void DatabaseService::storeLegacyPedido(const Pedido& pedido)
{
    Json items = Json::array();
    for (const ItemPedido& item : pedido.items)
        items.push_back({{"name", item.name.toStdString()}, {"quantity", item.quantity}, {"price", item.price}});
    std::lock_guard lock(m_mutex);
    Connection c(m_filePath);
    // An order whose id already exists replaces the stored row. Without an id the bound NULL lets
    // SQLite assign one.
    c.run(QStringLiteral("INSERT OR REPLACE INTO pedidos (id, cliente, data, itens) VALUES (?, ?, ?, ?)"),
          {pedido.id ? QVariant(*pedido.id) : QVariant(QMetaType(QMetaType::LongLong)), pedido.customer,
           pedido.date.toIsoString(), QString::fromStdString(items.dump())});
}

QCoro::Task<QList<PrintLogEntry>> DatabaseService::listarLogsFiltradoAsync(PrintLogFilter filter)
{
    // The lambda owns a copy of filter, since it runs on another thread; the inner lambda may use
    // references because it finishes within the outer call.
    auto read = [this, filter] { return guarded([&] { return listarLogsFiltrado(filter); }); };
    auto task = runOffThread(read);
    auto outcome = co_await task;
    co_return outcome.take();
}

QCoro::Task<std::optional<PrintLogEntry>> DatabaseService::obterUltimoLogImpressaoAsync(std::optional<bool> success)
{
    auto read = [this, success] { return guarded([&] { return obterUltimoLogImpressao(success); }); };
    auto task = runOffThread(read);
    auto outcome = co_await task;
    co_return outcome.take();
}

QCoro::Task<qint64> DatabaseService::limparLogsAsync()
{
    auto clear = [this] { return guarded([&] { return limparLogs(); }); };
    auto task = runOffThread(clear);
    auto outcome = co_await task;
    // A failed delete is rethrown here by take, in place of a row count.
    co_return outcome.take();
}

QCoro::Task<std::optional<Pedido>> DatabaseService::obterPedidoAsync(qint64 id)
{
    auto read = [this, id] { return guarded([&] { return obterPedido(id); }); };
    auto task = runOffThread(read);
    auto outcome = co_await task;
    co_return outcome.take();
}

} // namespace mesavo
