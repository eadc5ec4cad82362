/*
 * Keeps typed key/value settings and ordered text lists in one SQLite file and changes them in
 * atomic batches. A batch only queues entries; commit drops the conditional texts that have not
 * changed, opens one transaction, applies the rest in order and then runs the batch's closing
 * statements. Each key has a head row in prefs with its type, and a list keeps its elements in
 * pref_list, so the typed list reads look at the head first. Reads and single writes share
 * prepared Qt statements, while bulk rows go through raw SQLite statements on the same connection.
 * Both caches must be emptied before that connection closes.
 */
#include "state/store/preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <functional>
#include <sqlite3.h>

namespace mesavo {

// Qt's positional binding formats and hashes a name for every value it binds: a bulk write (a restore, the
// index built at a first start, hundreds of thousands of rows) spent five times what SQLite takes for its
// rows. Its rows bind here instead, each value as Qt's driver binds it, on the same connection and so in
// the same transaction.
struct PreferenceStore::DirectStatement {
    // Borrowed from Qt's driver and not closed here; only stmt is owned.
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    DirectStatement() = default;
    // A copy would finalize the same statement twice.
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;
    ~DirectStatement() { sqlite3_finalize(stmt); }
};

namespace {

// A null QString would bind as SQL NULL; the store keeps it as the empty text.
QVariant textValue(const QString& value) { return value.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(value); }

// The false stops Qt from opening a closed connection as a side effect of looking it up.
QSqlDatabase db(const QString& connection) { return QSqlDatabase::database(connection, false); }

[[noreturn]] void failQuery(const QSqlQuery& query, const char* what)
{
    throw PreferenceError(std::string("preference store: ") + what + ": " +
                          query.lastError().text().toStdString());
}

void exec(QSqlQuery& query, const char* what)
{
    if (!query.exec())
        failQuery(query, what);
}

void exec(const QString& connection, const QString& sql)
{
    QSqlQuery query(db(connection));
    if (!query.exec(sql))
        failQuery(query, sql.toUtf8().constData());
}

const char* typeName(PreferenceType type)
{
    switch (type) {
    case PreferenceType::text: return "text";
    case PreferenceType::integer: return "integer";
    case PreferenceType::real: return "real";
    case PreferenceType::boolean: return "boolean";
    case PreferenceType::textList: return "list of texts";
    }
    // Reached for a stored number outside the enum, since readScalar casts it unchecked to word
    // its error.
    return "unknown";
}

// Rolls back unless committed, so a failed write leaves the store as it was.
class Transaction {
public:
    using Statement = std::function<QSqlQuery&(const char*)>;
    // IMMEDIATE takes the write lock now, so a clash with another writer shows here and not
    // halfway through the batch. If this throws, the destructor does not run, so nothing is rolled
    // back that never began. SQLite does not nest BEGIN: no code running inside a transaction may
    // start a second one.
    explicit Transaction(Statement statement) : m_statement(std::move(statement))
    {
        exec(m_statement("BEGIN IMMEDIATE"), "begin");
    }
    ~Transaction()
    {
        // The result is ignored because this may run while an exception is unwinding, where a
        // second throw would end the program.
        if (!m_done)
            m_statement("ROLLBACK").exec();
    }
    void commit()
    {
        exec(m_statement("COMMIT"), "commit");
        // Set only after COMMIT succeeded, so a failed commit is still rolled back.
        m_done = true;
    }

private:
    Statement m_statement;
    bool m_done = false;
};

// Frees a cached read statement's cursor, so no read stays open between calls.
class FinishOnExit {
public:
    explicit FinishOnExit(QSqlQuery& query) : m_query(query) {}
    ~FinishOnExit() { m_query.finish(); }
    FinishOnExit(const FinishOnExit&) = delete;
    FinishOnExit& operator=(const FinishOnExit&) = delete;

private:
    QSqlQuery& m_query;
};

} // namespace

void PreferenceBatch::add(Op op, const QString& key, PreferenceType type, QVariant value)
{
    m_ops.push_back(Entry{op, key, type, std::move(value), {}, {}});
}

void PreferenceBatch::setStringIfChanged(const QString& key, const QString& value)
{
    add(Op::setIfChanged, key, PreferenceType::text, value);
}

void PreferenceBatch::setStringList(const QString& key, const QStringList& values)
{
    m_ops.push_back(Entry{Op::setList, key, PreferenceType::textList, {}, values, {}});
}

void PreferenceBatch::patchStringList(const QString& key, PreferenceListPatch patch)
{
    m_ops.push_back(Entry{Op::patchList, key, PreferenceType::textList, {}, {}, std::move(patch)});
}

// Keeps the pointer, not a copy of the SQL, so the text must live until the batch is committed;
// string literals do.
void PreferenceBatch::execute(const char* sql, QVariantList binds)
{
    Entry entry{Op::execute, {}, PreferenceType::text, {}, {}, {}};
    entry.sql = sql;
    entry.binds = std::move(binds);
    m_ops.push_back(std::move(entry));
}

// The rows are not collected here: next is called during commit, inside the transaction, and fills
// one row per call until it returns false. Whatever it captures must still be alive then.
void PreferenceBatch::executeRows(const char* sql, std::function<bool(QVariantList&)> next)
{
    Entry entry{Op::executeRows, {}, PreferenceType::text, {}, {}, {}};
    entry.sql = sql;
    entry.rows = std::move(next);
    m_ops.push_back(std::move(entry));
}

// Compares by content, so equal texts at different addresses count as one: A, B, A leaves A, B.
// These run after all entries, whatever the order of the calls.
void PreferenceBatch::executeLast(const char* sql)
{
    if (std::find_if(m_last.begin(), m_last.end(), [sql](const char* s) { return std::strcmp(s, sql) == 0; }) == m_last.end())
        m_last.push_back(sql);
}

// Qt's connection names are global to the process; the random part lets several stores be open at
// once.
PreferenceStore::PreferenceStore(const QString& filePath)
    : m_filePath(filePath), m_connection(QStringLiteral("mesavo_prefs_") + QUuid::createUuid().toString(QUuid::Id128))
{
    // SQLite creates a missing file but not a missing directory.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    auto database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    database.setDatabaseName(filePath);
    if (!database.open()) {
        const auto text = database.lastError().text().toStdString();
        // Qt expects no handle to a connection to remain when it is removed, so this one is
        // emptied first. The error text was copied before that.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw PreferenceError("preference store: cannot open: " + text);
    }
    // A constructor that throws gets no destructor call, so a failing set-up step closes the
    // connection here before passing the error on.
    try {
        exec(m_connection, QStringLiteral("PRAGMA journal_mode=WAL"));
        // FULL: a committed sale must survive a power cut too, not only a crash of the program.
        exec(m_connection, QStringLiteral("PRAGMA synchronous=FULL"));
        // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
        exec(m_connection, QStringLiteral("PRAGMA busy_timeout=5000"));
        // The value column has no declared type, so SQLite keeps what was bound without converting
        // it: the text "12" stays a text. The type column tells how to read it.
        exec(m_connection, QStringLiteral("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                                          "type INTEGER NOT NULL, value) WITHOUT ROWID"));
        exec(m_connection, QStringLiteral("CREATE TABLE IF NOT EXISTS pref_list (key TEXT NOT NULL, seq INTEGER NOT "
                                          "NULL, value TEXT NOT NULL, PRIMARY KEY (key, seq)) WITHOUT ROWID"));
    } catch (...) {
        { auto d = db(m_connection); d.close(); }
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

PreferenceStore::~PreferenceStore()
{
    // Raw statements are unknown to Qt's driver, and SQLite refuses to close a connection that
    // still has open ones.
    m_direct.clear();
    m_statements.clear(); // before the connection goes
    {
        // Scoped so that this handle is gone when removeDatabase runs.
        auto database = db(m_connection);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString PreferenceStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.sqlite"));
}

PreferenceStore& PreferenceStore::instance()
{
    // Opened at the first call; if the constructor throws, the next call tries again. A Qt SQL
    // connection belongs to the thread that created it, so the first caller decides which thread
    // that is.
    static PreferenceStore store(defaultFilePath());
    return store;
}

// Prepares a text at its first use and hands out the cached query afterwards. Callers share that
// query, so results must be read before the same SQL runs again. The slot is filled only after
// prepare succeeded, so a failure is not cached.
QSqlQuery& PreferenceStore::statement(const char* sql) const
{
    auto& slot = m_statements[sql];
    if (!slot) {
        auto query = std::make_unique<QSqlQuery>(db(m_connection));
        query->setForwardOnly(true);
        if (!query->prepare(QString::fromLatin1(sql)))
            failQuery(*query, "prepare");
        slot = std::move(query);
    }
    return *slot;
}

namespace {

// SQLite binds a null pointer as NULL, so an empty text needs a real address. This one is static
// and outlives any statement.
const char16_t kNoText[] = u"";

// A text bound as SQLite keeps it (never NULL: an empty text is a text).
int bindText(sqlite3_stmt* stmt, int at, const QString& text)
{
    // The length is in bytes: a text of 4 UTF-16 units passes 8. SQLITE_STATIC means SQLite does
    // not copy, so the text must stay unchanged until the bindings are cleared.
    return text.isEmpty() ? sqlite3_bind_text16(stmt, at, kNoText, 0, SQLITE_STATIC)
                          : sqlite3_bind_text16(stmt, at, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_STATIC);
}

// One value as Qt's SQLite driver binds it (a null text is NULL; the value outlives the step). False for a
// kind the driver turns into a text of its own (dates, times), which the caller writes through the driver.
bool bindAsDriver(sqlite3_stmt* stmt, int at, const QVariant& value, int& rc)
{
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt, at);
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const auto* text = static_cast<const QString*>(value.constData());
        // In Qt 6 a variant holding a null QString is not itself null, so the check above does not
        // catch it.
        rc = text->isNull() ? sqlite3_bind_null(stmt, at) : bindText(stmt, at, *text);
        return true;
    }
    case QMetaType::QByteArray: {
        const auto* bytes = static_cast<const QByteArray*>(value.constData());
        rc = bytes->isNull() ? sqlite3_bind_null(stmt, at)
                             : sqlite3_bind_blob(stmt, at, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
        return true;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        rc = sqlite3_bind_int(stmt, at, value.toInt());
        return true;
    case QMetaType::Double:
        rc = sqlite3_bind_double(stmt, at, value.toDouble());
        return true;
    // An unsigned 4000000000 does not fit a 32-bit int, so it is bound as 64 bits.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(stmt, at, value.toLongLong());
        return true;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QUuid:
        return false;
    default: {
        // This text is local and dies on return, hence SQLITE_TRANSIENT, which makes SQLite take a
        // copy.
        const QString text = value.toString();
        rc = sqlite3_bind_text16(stmt, at, text.isEmpty() ? static_cast<const void*>(kNoText) : text.utf16(),
                                 int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        return true;
    }
    }
}

} // namespace

// Returns null when the driver does not expose a sqlite3 handle; writeRow then binds through Qt
// instead. The slot stays empty in that case, so the next call asks again.
PreferenceStore::DirectStatement* PreferenceStore::direct(const char* sql)
{
    auto& slot = m_direct[sql];
    if (!slot) {
        auto made = std::make_unique<DirectStatement>();
        const QVariant handle = db(m_connection).driver()->handle();
        if (handle.isValid() && std::strcmp(handle.typeName(), "sqlite3*") == 0)
            made->db = *static_cast<sqlite3* const*>(handle.constData());
        if (!made->db)
            return nullptr;
        if (sqlite3_prepare_v2(made->db, sql, -1, &made->stmt, nullptr) != SQLITE_OK) {
            // Copied first, as the message belongs to the connection. The erase drops the empty
            // slot and leaves the reference to it dangling, so slot must not be used after it.
            const std::string error = sqlite3_errmsg(made->db);
            m_direct.erase(sql);
            throw PreferenceError("preference store: prepare: " + error);
        }
        slot = std::move(made);
    }
    return slot.get();
}

// Writes one row, by raw binding if possible and through Qt's driver if there is no raw statement
// or a value is of a kind bindAsDriver declines. The raw bindings point into row, which must
// therefore stay alive and unchanged until this returns.
void PreferenceStore::writeRow(DirectStatement* s, const char* sql, const QVariantList& row)
{
    if (s) {
        // SQLite would treat an unbound parameter as NULL and store it silently, so the counts
        // must match exactly.
        if (sqlite3_bind_parameter_count(s->stmt) != row.size())
            throw PreferenceError("preference store: write: Parameter count mismatch");
        bool bound = true;
        for (int i = 0; i < row.size() && bound; ++i) {
            int rc = SQLITE_OK;
            bound = bindAsDriver(s->stmt, i + 1, row[i], rc);
            if (bound && rc != SQLITE_OK) {
                const std::string error = sqlite3_errmsg(s->db);
                sqlite3_clear_bindings(s->stmt);
                throw PreferenceError("preference store: write: " + error);
            }
        }
        if (bound) {
            // Ready for the next row whatever happened.
            const int rc = sqlite3_step(s->stmt);
            // The message is taken before reset and clear, since later calls on the connection may
            // replace it. A statement that returns a row counts as success; the row is ignored.
            const std::string error = rc == SQLITE_DONE || rc == SQLITE_ROW ? std::string() : std::string(sqlite3_errmsg(s->db));
            // SQLite rejects new bindings on a statement that was stepped but not reset.
            sqlite3_reset(s->stmt);
            sqlite3_clear_bindings(s->stmt);
            if (!error.empty())
                throw PreferenceError("preference store: write: " + error);
            return;
        }
        // Values bound before the declined one still point into row; they are dropped and the
        // whole row starts again through the driver.
        sqlite3_clear_bindings(s->stmt);
    }
    QSqlQuery& query = statement(sql);
    for (int i = 0; i < row.size(); ++i)
        query.bindValue(i, row[i]);
    exec(query, "write");
}

std::optional<PreferenceType> PreferenceStore::typeOf(const QString& key) const
{
    QSqlQuery& query = statement("SELECT type FROM prefs WHERE key = ?");
    FinishOnExit done(query);
    query.bindValue(0, key);
    exec(query, "read");
    if (!query.next())
        return std::nullopt;
    const int type = query.value(0).toInt();
    // Checked before the cast, so no caller gets an enum value that does not exist.
    if (type < 1 || type > 5)
        throw PreferenceTypeError("preference store: unknown type stored for " + key.toStdString());
    return static_cast<PreferenceType>(type);
}

bool PreferenceStore::contains(const QString& key) const { return typeOf(key).has_value(); }

QStringList PreferenceStore::keys() const
{
    QSqlQuery query(db(m_connection));
    if (!query.exec(QStringLiteral("SELECT key FROM prefs ORDER BY key")))
        failQuery(query, "read");
    QStringList result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

// None means the key is absent. A present key whose value is NULL, as in the head of a list, still
// gives a filled optional.
std::optional<QVariant> PreferenceStore::readScalar(const QString& key, PreferenceType type) const
{
    QSqlQuery& query = statement("SELECT type, value FROM prefs WHERE key = ?");
    FinishOnExit done(query);
    query.bindValue(0, key);
    exec(query, "read");
    if (!query.next())
        return std::nullopt;
    const int stored = query.value(0).toInt();
    if (stored != static_cast<int>(type))
        throw PreferenceTypeError("preference store: " + key.toStdString() + " holds " +
                                  typeName(static_cast<PreferenceType>(stored)) + ", not " + typeName(type));
    return query.value(1);
}

std::optional<QString> PreferenceStore::getString(const QString& key) const
{
    auto v = readScalar(key, PreferenceType::text);
    if (!v)
        return std::nullopt;
    return v->toString();
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const
{
    auto v = readScalar(key, PreferenceType::integer);
    if (!v)
        return std::nullopt;
    return v->toLongLong();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const
{
    auto v = readScalar(key, PreferenceType::real);
    if (!v)
        return std::nullopt;
    return v->toDouble();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const
{
    auto v = readScalar(key, PreferenceType::boolean);
    if (!v)
        return std::nullopt;
    return v->toLongLong() != 0;
}

// Tells an absent list from an empty one: without a head row the result is none, with a head and
// no elements it is an empty vector.
std::optional<std::vector<PreferenceListElement>> PreferenceStore::getListElements(const QString& key) const
{
    if (!readScalar(key, PreferenceType::textList))
        return std::nullopt;
    QSqlQuery& query = statement("SELECT seq, value FROM pref_list WHERE key = ? ORDER BY seq");
    FinishOnExit done(query);
    query.bindValue(0, key);
    exec(query, "read");
    std::vector<PreferenceListElement> result;
    while (query.next())
        result.push_back({query.value(0).toLongLong(), query.value(1).toString()});
    return result;
}

// Reads a long list in pages: pass the last seq received to get the next page. With seqs 10, 20,
// 30 and limit 2, starting after 0 gives 10 and 20, and after 20 gives 30. setStringList numbers
// from 0, so its first element needs a negative afterSeq. An absent key and a finished list both
// give an empty result.
std::vector<PreferenceListElement> PreferenceStore::getListElementsAfter(const QString& key, qint64 afterSeq,
                                                                        int limit) const
{
    std::vector<PreferenceListElement> result;
    if (!readScalar(key, PreferenceType::textList))
        return result;
    QSqlQuery& query = statement("SELECT seq, value FROM pref_list WHERE key = ? AND seq > ? ORDER BY seq LIMIT ?");
    FinishOnExit done(query);
    query.bindValue(0, key);
    query.bindValue(1, afterSeq);
    query.bindValue(2, limit);
    exec(query, "read");
    // Only the reservation is held at zero; SQLite takes a negative LIMIT as no limit.
    result.reserve(size_t(std::max(0, limit)));
    while (query.next())
        result.push_back({query.value(0).toLongLong(), query.value(1).toString()});
    return result;
}

// Goes straight to the element without looking at the head, so a key of another type gives none
// instead of raising an error.
std::optional<QString> PreferenceStore::getListElement(const QString& key, qint64 seq) const
{
    QSqlQuery& query = statement("SELECT value FROM pref_list WHERE key = ? AND seq = ?");
    FinishOnExit done(query);
    query.bindValue(0, key);
    query.bindValue(1, seq);
    exec(query, "read");
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const
{
    auto elements = getListElements(key);
    if (!elements)
        return std::nullopt;
    QStringList result;
    result.reserve(qsizetype(elements->size()));
    for (auto& element : *elements)
        result << std::move(element.value);
    return result;
}

// The single setters are batches of one entry, so each costs a transaction of its own; related
// values belong in one shared batch.
void PreferenceStore::setString(const QString& key, const QString& value)
{
    PreferenceBatch batch;
    batch.setString(key, value);
    commit(batch);
}

void PreferenceStore::setInt(const QString& key, qint64 value)
{
    PreferenceBatch batch;
    batch.setInt(key, value);
    commit(batch);
}

void PreferenceStore::setDouble(const QString& key, double value)
{
    PreferenceBatch batch;
    batch.setDouble(key, value);
    commit(batch);
}

void PreferenceStore::setBool(const QString& key, bool value)
{
    PreferenceBatch batch;
    batch.setBool(key, value);
    commit(batch);
}

void PreferenceStore::setStringList(const QString& key, const QStringList& values)
{
    PreferenceBatch batch;
    batch.setStringList(key, values);
    commit(batch);
}

void PreferenceStore::remove(const QString& key)
{
    PreferenceBatch batch;
    batch.remove(key);
    commit(batch);
}

void PreferenceStore::clear()
{
    // Otherwise setStringIfChanged could skip a text whose row is deleted below. If the deletion
    // fails, the loss is only one unneeded write per key.
    m_committedTexts.clear();
    Transaction transaction([this](const char* sql) -> QSqlQuery& { return statement(sql); });
    exec(m_connection, QStringLiteral("DELETE FROM pref_list"));
    exec(m_connection, QStringLiteral("DELETE FROM prefs"));
    transaction.commit();
}

// Calls fn with the query positioned on each row in turn. fn must neither keep the reference nor
// run the same SQL through the store, which would restart the cursor being read.
void PreferenceStore::select(const char* sql, const QVariantList& binds,
                             const std::function<void(const QSqlQuery&)>& fn) const
{
    QSqlQuery& query = statement(sql);
    FinishOnExit done(query);
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds[i]);
    exec(query, "read");
    while (query.next())
        fn(query);
}

// All or nothing: SQLite's schema changes are transactional too, so a failing statement also
// undoes the tables made before it.
void PreferenceStore::executeScript(const QStringList& statements)
{
    // Statements prepared before a schema change are prepared again on their next use.
    Transaction transaction([this](const char* sql) -> QSqlQuery& { return statement(sql); });
    for (const QString& sql : statements)
        exec(m_connection, sql);
    transaction.commit();
}

void PreferenceStore::commit(const PreferenceBatch& batch)
{
    if (batch.isEmpty())
        return;
    using Op = PreferenceBatch::Op;
    // Only setIfChanged entries can be skipped. The remembered texts come from commits of this
    // object, not from reads, so the first such write of a key goes to disk even if the same text
    // is stored.
    const auto unchanged = [this](const PreferenceBatch::Entry& entry) {
        if (entry.op != Op::setIfChanged)
            return false;
        const auto it = m_committedTexts.find(entry.key);
        return it != m_committedTexts.end() && it->second == entry.value.toString();
    };
    // Forgotten before writing: a failed commit leaves no text it may not have written.
    std::vector<const PreferenceBatch::Entry*> written;
    written.reserve(batch.m_ops.size());
    for (const auto& entry : batch.m_ops) {
        if (unchanged(entry))
            continue;
        // This also keeps repeated keys in one batch right. With "A" remembered, setIfChanged to
        // "B" and then back to "A" writes both, since the first forgets "A" before the second is
        // compared.
        m_committedTexts.erase(entry.key);
        written.push_back(&entry);
    }
    if (written.empty() && batch.m_last.empty())
        return;
    Transaction transaction([this](const char* sql) -> QSqlQuery& { return statement(sql); });
    for (const auto* entry : written)
        apply(*entry);
    // Runs in the same transaction, so these statements see every entry's effect and a failure
    // undoes them all. They run even if each entry was skipped as unchanged.
    for (const char* sql : batch.m_last)
        exec(statement(sql), "write");
    transaction.commit();
    for (const auto* entry : written)
        if (entry->op == Op::setIfChanged)
            m_committedTexts[entry->key] = entry->value.toString();
}

void PreferenceStore::apply(const PreferenceBatch::Entry& entry)
{
    using Op = PreferenceBatch::Op;
    // Used by the scalar writes as well: elements left from a former list would still be found by
    // getListElement, which does not check the head.
    auto removeElements = [&] {
        QSqlQuery& query = statement("DELETE FROM pref_list WHERE key = ?");
        query.bindValue(0, entry.key);
        exec(query, "write");
    };
    auto writeHead = [&](PreferenceType type, const QVariant& value) {
        QSqlQuery& query = statement("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)");
        query.bindValue(0, entry.key);
        query.bindValue(1, static_cast<int>(type));
        query.bindValue(2, value);
        exec(query, "write");
    };
    switch (entry.op) {
    case Op::execute: {
        QSqlQuery& query = statement(entry.sql);
        for (int i = 0; i < entry.binds.size(); ++i)
            query.bindValue(i, entry.binds[i]);
        exec(query, "write");
        return;
    }
    case Op::executeRows: {
        DirectStatement* direct = this->direct(entry.sql);
        // Emptied after each row, so next may simply append its values. A generator is used up by
        // one commit; committing the batch again would ask it for more rows.
        QVariantList row;
        while (entry.rows(row)) {
            writeRow(direct, entry.sql, row);
            row.clear();
        }
        return;
    }
    case Op::remove: {
        removeElements();
        QSqlQuery& query = statement("DELETE FROM prefs WHERE key = ?");
        query.bindValue(0, entry.key);
        exec(query, "write");
        return;
    }
    case Op::set:
    case Op::setIfChanged: {
        removeElements();
        QVariant value = entry.value;
        // Booleans are stored as the integers 1 and 0, which getBool reads back as non-zero or
        // zero.
        if (entry.type == PreferenceType::boolean)
            value = QVariant(qint64(entry.value.toBool() ? 1 : 0));
        else if (entry.type == PreferenceType::text)
            value = textValue(entry.value.toString());
        writeHead(entry.type, value);
        return;
    }
    case Op::setList: {
        removeElements();
        writeHead(PreferenceType::textList, QVariant());
        static const char* insert = "INSERT INTO pref_list (key, seq, value) VALUES (?, ?, ?)";
        DirectStatement* direct = this->direct(insert);
        // One row is reused for the list: the key stays in place while seq and value are replaced.
        // writeRow has cleared its bindings by then, so nothing points at the old values.
        QVariantList row{entry.key, qint64(0), QVariant()};
        qint64 seq = 0;
        for (const auto& value : entry.list) {
            row[1] = seq;
            row[2] = textValue(value);
            writeRow(direct, insert, row);
            // The gaps let a later patch put an element between two others without renumbering:
            // with a spacing of s, three elements get 0, s and 2s.
            seq += kPreferenceListSpacing;
        }
        return;
    }
    // Touches only the seqs named in the patch; the other elements keep their rows. An absent key
    // gets its head here as well, because none also differs from textList.
    case Op::patchList: {
        // A key of another type is replaced by the list, as any set would.
        auto type = typeOf(entry.key);
        if (type != PreferenceType::textList) {
            removeElements();
            writeHead(PreferenceType::textList, QVariant());
        }
        // Removals come first, so a seq that is both removed and written ends up with the written
        // text.
        if (!entry.patch.removed.empty()) {
            static const char* del = "DELETE FROM pref_list WHERE key = ? AND seq = ?";
            DirectStatement* direct = this->direct(del);
            for (qint64 seq : entry.patch.removed)
                writeRow(direct, del, {entry.key, seq});
        }
        if (!entry.patch.written.empty()) {
            static const char* upsert = "INSERT OR REPLACE INTO pref_list (key, seq, value) VALUES (?, ?, ?)";
            DirectStatement* direct = this->direct(upsert);
            for (const auto& element : entry.patch.written)
                writeRow(direct, upsert, {entry.key, element.seq, textValue(element.value)});
        }
        return;
    }
    }
}

} // namespace mesavo
