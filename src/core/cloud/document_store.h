#pragma once

// The document database: reads, batched writes, transactions, ordered queries and polled listeners.
// Paths are relative to the database's documents root ("support_users/abc/tickets/t1").

#include "cloud/cloud_errors.h"
#include "cloud/cloud_value.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mesavo::cloud {

struct CloudDocument {
    QString path; // relative, "collection/id[/collection/id...]"
    CloudMap fields;
    QString createTime;
    QString updateTime;

    QString id() const { return path.section(QLatin1Char('/'), -1); }
    const CloudValue* field(const QString& key) const { return findField(fields, key); }
};

struct DocumentWrite {
    enum class Kind { Set, Merge, Update, Delete };
    Kind kind = Kind::Set;
    QString path;
    CloudMap data;                                         // Set and Merge
    std::vector<std::pair<FieldPath, CloudValue>> updates; // Update: each path given, the document must exist

    // The whole document replaced by data.
    static DocumentWrite set(QString path, CloudMap data) { return {Kind::Set, std::move(path), std::move(data), {}}; }
    // Every leaf of data written, the rest of the document kept; sentinels apply on their nested paths.
    static DocumentWrite merge(QString path, CloudMap data) { return {Kind::Merge, std::move(path), std::move(data), {}}; }
    static DocumentWrite update(QString path, std::vector<std::pair<FieldPath, CloudValue>> updates)
    {
        return {Kind::Update, std::move(path), {}, std::move(updates)};
    }
    static DocumentWrite remove(QString path) { return {Kind::Delete, std::move(path), {}, {}}; }
};

struct CollectionQuery {
    QString parentPath;   // empty for a top-level collection, else the parent document's path
    QString collectionId;
    FieldPath orderBy;    // documents lacking it are not returned
    bool descending = false;
    int limit = 0;        // 0: no limit

    QString collectionPath() const
    {
        return parentPath.isEmpty() ? collectionId : parentPath + QLatin1Char('/') + collectionId;
    }
};

class DocumentTransaction {
public:
    virtual ~DocumentTransaction() = default;
    virtual QCoro::Task<std::optional<CloudDocument>> get(QString path) = 0;
    void write(DocumentWrite write) { m_writes.push_back(std::move(write)); }
    void set(QString path, CloudMap data) { write(DocumentWrite::set(std::move(path), std::move(data))); }
    void merge(QString path, CloudMap data) { write(DocumentWrite::merge(std::move(path), std::move(data))); }
    std::vector<DocumentWrite> takeWrites() { return std::exchange(m_writes, {}); }

private:
    std::vector<DocumentWrite> m_writes;
};

// A subscription; destroying it cancels.
class ListenerHandle {
public:
    virtual ~ListenerHandle() = default;
};

using DocumentListener = std::function<void(const std::optional<CloudDocument>&)>;
using QueryListener = std::function<void(const std::vector<CloudDocument>&)>;
// Reported once; the listener has ended.
using ListenerErrorHandler = std::function<void(const CloudError&)>;

class DocumentStore {
public:
    virtual ~DocumentStore() = default;
    // None when the document does not exist.
    virtual QCoro::Task<std::optional<CloudDocument>> get(QString path) = 0;
    // All or nothing.
    virtual QCoro::Task<void> commit(std::vector<DocumentWrite> writes) = 0;
    // Reads in the callback see one snapshot; its writes land together. The callback may run again when the
    // database asks to retry; its own errors reach the caller untouched.
    virtual QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)> body) = 0;
    virtual QCoro::Task<std::vector<CloudDocument>> query(CollectionQuery query) = 0;
    virtual std::unique_ptr<ListenerHandle> listenDocument(QString path, std::chrono::milliseconds interval,
                                                           DocumentListener onChange, ListenerErrorHandler onError) = 0;
    virtual std::unique_ptr<ListenerHandle> listenQuery(CollectionQuery query, std::chrono::milliseconds interval,
                                                        QueryListener onChange, ListenerErrorHandler onError) = 0;
    // 20 characters of [A-Za-z0-9] from the system's secure random source.
    static QString newDocumentId();
};

// A relative path that names a document (an even number of non-empty segments, no "." or "..").
bool isValidDocumentPath(const QString& path);
bool isValidCollectionPath(const QString& path);

} // namespace mesavo::cloud
