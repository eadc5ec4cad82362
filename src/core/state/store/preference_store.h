#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

class QSqlQuery;

namespace mesavo {

// The store could not be opened, read or written.
class PreferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key holds a value of another type than the one asked for (a damaged or foreign store).
class PreferenceTypeError : public PreferenceError {
public:
    using PreferenceError::PreferenceError;
};

// The types are kept apart on disk: reading a key with another type than the one written is detected.
enum class PreferenceType { text = 1, integer = 2, real = 3, boolean = 4, textList = 5 };

// A whole-list write spaces the seqs by this much, so elements can later be inserted between others.
inline constexpr qint64 kPreferenceListSpacing = qint64(1) << 20;

// One element of a stored list of texts. Elements are ordered by seq; callers that patch a list keep the
// seqs they loaded so that a save writes only the elements that changed.
struct PreferenceListElement {
    qint64 seq = 0;
    QString value;
};

// The changes to one list of texts: elements removed and elements written (added or replaced) by seq.
// Elements not named keep their value and place.
struct PreferenceListPatch {
    std::vector<qint64> removed;
    std::vector<PreferenceListElement> written;
    bool empty() const { return removed.empty() && written.empty(); }
};

// Writes that must land together: committed as one transaction, in the order added.
class PreferenceBatch {
public:
    void setString(const QString& key, const QString& value) { add(Op::set, key, PreferenceType::text, value); }
    void setInt(const QString& key, qint64 value) { add(Op::set, key, PreferenceType::integer, value); }
    void setDouble(const QString& key, double value) { add(Op::set, key, PreferenceType::real, value); }
    void setBool(const QString& key, bool value) { add(Op::set, key, PreferenceType::boolean, value); }
    // Left out of the transaction when this store's last write of the key was this very value by this call
    // (a save that rewrites a whole small collection on every order change, mostly unchanged).
    void setStringIfChanged(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& values);
    // Creates the list when the key is absent.
    void patchStringList(const QString& key, PreferenceListPatch patch);
    void remove(const QString& key) { add(Op::remove, key, PreferenceType::text, {}); }
    // A statement on a table derived from the keys (an index kept beside them), in the batch's order. `sql`
    // is a literal: it is prepared once per store.
    void execute(const char* sql, QVariantList binds = {});
    // The same statement once for every row `next` fills in, until it answers false.
    void executeRows(const char* sql, std::function<bool(QVariantList&)> next);
    // Run after every other write of the batch, once however often it is added.
    void executeLast(const char* sql);
    bool isEmpty() const { return m_ops.empty() && m_last.empty(); }

private:
    friend class PreferenceStore;
    enum class Op { set, setIfChanged, setList, patchList, remove, execute, executeRows };
    struct Entry {
        Op op;
        QString key;
        PreferenceType type;
        QVariant value;
        QStringList list;
        PreferenceListPatch patch;
        const char* sql = nullptr;
        QVariantList binds;
        std::function<bool(QVariantList&)> rows;
    };
    void add(Op op, const QString& key, PreferenceType type, QVariant value);
    std::vector<Entry> m_ops;
    std::vector<const char*> m_last;
};

// The typed key/value store on one SQLite file (WAL). Every write is one transaction, so a crash leaves
// either the old or the new value. It is the one place that touches the database; everything else uses
// keys and value forms. Used from one thread (the UI thread).
class PreferenceStore {
public:
    // Opens or creates the file; throws PreferenceError.
    explicit PreferenceStore(const QString& filePath);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The program's store, in the user's application-data folder.
    static QString defaultFilePath();
    static PreferenceStore& instance();

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    std::optional<PreferenceType> typeOf(const QString& key) const;
    QStringList keys() const;

    // None when absent; PreferenceTypeError when the key holds another type.
    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<std::vector<PreferenceListElement>> getListElements(const QString& key) const;
    // A long list read a page at a time: up to `limit` elements after `afterSeq`, in order (empty when
    // absent or past the end). One element by its seq, none when it is not there.
    std::vector<PreferenceListElement> getListElementsAfter(const QString& key, qint64 afterSeq, int limit) const;
    std::optional<QString> getListElement(const QString& key, qint64 seq) const;

    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setBool(const QString& key, bool value);
    void setStringList(const QString& key, const QStringList& values);
    void remove(const QString& key);
    void clear();

    void commit(const PreferenceBatch& batch);

    // Tables derived from the keys (an index kept beside them) are written through batches (execute) and
    // read here: each row of the statement is handed to fn while the query is open. `sql` is a literal.
    void select(const char* sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& fn) const;
    // Schema statements of such a table, in one transaction.
    void executeScript(const QStringList& statements);

    // Per-store state shared by every repository over this store (save tracking, kept raw entries), created
    // on first use and dropped with the store.
    template <typename T>
    std::shared_ptr<T> sharedState()
    {
        auto& slot = m_shared[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return std::static_pointer_cast<T>(slot);
    }

private:
    std::optional<QVariant> readScalar(const QString& key, PreferenceType type) const;
    void apply(const PreferenceBatch::Entry& entry);
    // The statement prepared once for this store's connection: a waiter's command commits one batch, and
    // preparing its handful of statements again cost as much as writing them.
    QSqlQuery& statement(const char* sql) const;
    // A write statement prepared on the connection's own handle, for the rows of a bulk write (none when the
    // driver gives no handle: those go through `statement`).
    struct DirectStatement;
    DirectStatement* direct(const char* sql);
    // One row of `sql` written through its direct statement `s`, else (none, or a value only the driver
    // binds) through `statement`.
    void writeRow(DirectStatement* s, const char* sql, const QVariantList& row);

    QString m_filePath;
    QString m_connection;
    mutable std::map<std::string, std::unique_ptr<QSqlQuery>> m_statements;
    std::map<std::string, std::unique_ptr<DirectStatement>> m_direct;
    // What setStringIfChanged last committed per key; any other write of the key forgets it.
    std::map<QString, QString> m_committedTexts;
    std::map<std::type_index, std::shared_ptr<void>> m_shared;
};

} // namespace mesavo
