/*
 * Implements the document store over HTTP calls: reads, queries, atomic commits, retried
 * transactions and listeners that work by polling. Requests pass through call, which adds the
 * token and turns error answers into CloudError; getIn and query decode answers with
 * documentFromJson, and commitIn encodes writes with encodeWrite. Listeners on the same target
 * share one DocumentPoller, held by the store under a key and reached by handles through weak
 * pointers. A finished commit makes the pollers it touches read again at once. Pollers refer back
 * to the store, so it must outlive their requests.
 */
#include "cloud/firestore_document_store.h"

#include "cloud/cloud_auth.h"
#include "cloud/cloud_http.h"
#include "state/signal_wait.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <QDebug>
#include <QCoroTimer>

#include <map>

namespace mesavo::cloud {

namespace {

using Json = nlohmann::ordered_json;
// 16 MiB, 16777216 bytes. For a query the cap covers the whole answer, not one document.
constexpr qint64 kDocumentMaxBytes = 16LL << 20;
// Counts repeats after the first run, so a transaction body may run up to six times, as attempts 0
// to 5.
constexpr int kTransactionRetries = 5;
constexpr std::chrono::milliseconds kPollBackoffCeiling{60000};

// Turns the JSON library's exception into CloudProtocolError. An empty body does not parse and
// throws too.
Json parseStoreBody(const QByteArray& body)
{
    try {
        return Json::parse(body.constData(), body.constData() + body.size());
    } catch (const Json::exception&) {
        throw CloudProtocolError(QStringLiteral("resposta do banco inválida"));
    }
}

// The database's status of an error answer ("NOT_FOUND", "ABORTED", ...).
QString storeErrorStatus(const QByteArray& body)
{
    try {
        Json json = Json::parse(body.constData(), body.constData() + body.size());
        // A streamed method such as runQuery can answer with its error wrapped in an array, so the
        // first element is examined.
        if (json.is_array() && !json.empty())
            json = json.front();
        const auto error = json.find("error");
        if (error != json.end() && error->is_object()) {
            const auto status = error->find("status");
            if (status != error->end() && status->is_string())
                return QString::fromStdString(status->get<std::string>());
        }
    } catch (const Json::exception&) {
    }
    // An unreadable body yields an empty status and no exception, because the caller still has the
    // HTTP status to report.
    return {};
}

// Two dots are refused anywhere in the segment, so "a..b" fails as well as "..", which a URL would
// resolve to the parent.
bool isSimplePathSegment(const QString& segment)
{
    return !segment.isEmpty() && segment != QLatin1String(".") && segment != QLatin1String("..")
        && !segment.contains(QLatin1String(".."));
}

// Collections and ids alternate, so parity tells paths apart: "notes/n1" has two segments and
// names a document, "notes" has one and names a collection. The split keeps empty parts, so "",
// "/notes" and "notes//n1" are refused.
bool validSegments(const QString& path, bool even)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    if (segments.isEmpty() || (segments.size() % 2 == 0) != even)
        return false;
    return std::all_of(segments.begin(), segments.end(), isSimplePathSegment);
}

void checkDocumentPath(const QString& path)
{
    if (!isValidDocumentPath(path))
        throw CloudProtocolError(QStringLiteral("caminho de documento inválido"));
}

// Sentinels out of the data into transforms; masks of every leaf written.
void splitWriteData(const CloudMap& data, const FieldPath& prefix, Json& fields, Json& transforms, Json* mask)
{
    // fields is rebuilt from empty, while transforms and mask are shared with the recursion and
    // grow. A null mask means a set. Merging {a: {b: 1, c: server time}} gives the field a.b, the
    // mask ["a.b"] and one transform on "a.c".
    fields = Json::object();
    for (const auto& [name, value] : data) {
        const FieldPath path = prefix.child(name);
        if (const auto* increment = value.as<CloudIncrement>()) {
            Json by = std::holds_alternative<qint64>(increment->by)
                ? Json{{"integerValue", std::to_string(std::get<qint64>(increment->by))}}
                : Json{{"doubleValue", std::get<double>(increment->by)}};
            transforms.push_back(Json{{"fieldPath", path.toString().toStdString()}, {"increment", by}});
        } else if (value.as<CloudServerTimestamp>()) {
            transforms.push_back(Json{{"fieldPath", path.toString().toStdString()}, {"setToServerValue", "REQUEST_TIME"}});
        } else if (const auto* map = value.as<CloudMap>(); map && !map->empty() && mask) {
            // A merge descends into non-empty maps so that the mask names leaves and stored
            // sibling keys survive. An empty map has no leaves, so it takes the last branch and is
            // written as a value.
            Json nested;
            splitWriteData(*map, path, nested, transforms, mask);
            // A map holding nothing but sentinels leaves nested empty and is omitted; the
            // transforms alone carry its fields.
            if (!nested.empty())
                fields[name.toStdString()] = Json{{"mapValue", Json{{"fields", nested}}}};
        } else if (const auto* wholeMap = value.as<CloudMap>(); wholeMap && !mask) {
            // A set writes maps whole; sentinels inside still become transforms.
            Json nested;
            splitWriteData(*wholeMap, path, nested, transforms, nullptr);
            fields[name.toStdString()] = Json{{"mapValue", Json{{"fields", nested}}}};
        } else {
            // A sentinel inside an array ends up here and makes toJson throw, since transforms are
            // addressed by field path and array items have none.
            fields[name.toStdString()] = value.toJson();
            if (mask)
                mask->push_back(path.toString().toStdString());
        }
    }
}

// Builds the nested fields of an update from its paths.
void placeAt(Json& fields, const QStringList& segments, int index, const Json& value)
{
    // Descends one segment per call and creates the mapValue wrappers on the way. Paths a.b and
    // a.c land in the same a, because an existing wrapper is reused.
    const std::string key = segments.at(index).toStdString();
    if (index == segments.size() - 1) {
        fields[key] = value;
        return;
    }
    Json& slot = fields[key];
    // For a new key the lookup above has just created a null; that, or a non-map value placed
    // earlier, is replaced by an empty map.
    if (!slot.is_object() || !slot.contains("mapValue"))
        slot = Json{{"mapValue", Json{{"fields", Json::object()}}}};
    placeAt(slot["mapValue"]["fields"], segments, index + 1, value);
}

QString storeResponseText(const Json& json, const char* key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Separates refusals from other failures: deliver ends its listeners on a refusal, but keeps those
// already served on anything else. The HTTP code or the database status is enough on its own.
bool isAuthRefusal(const CloudError& error)
{
    return error.httpStatus() == 401 || error.httpStatus() == 403 || error.status() == QLatin1String("PERMISSION_DENIED")
        || error.status() == QLatin1String("UNAUTHENTICATED") || dynamic_cast<const CloudAuthError*>(&error) != nullptr;
}

// Reads go to the store with the transaction's id; writes collect in the base class until
// runTransaction takes them. An instance lives in runTransaction's frame for one attempt and holds
// the store by reference.
class FirestoreTransaction : public DocumentTransaction {
public:
    FirestoreTransaction(FirestoreDocumentStore& store, QByteArray id) : m_store(store), m_id(std::move(id)) {}
    QCoro::Task<std::optional<CloudDocument>> get(QString path) override { return m_store.getIn(std::move(path), m_id); }

private:
    FirestoreDocumentStore& m_store;
    QByteArray m_id;
};

} // namespace

bool isValidDocumentPath(const QString& path) { return validSegments(path, true); }
bool isValidCollectionPath(const QString& path) { return validSegments(path, false); }

QString DocumentStore::newDocumentId()
{
    // The literal has 62 usable characters plus its terminating zero; bounded(62) yields 0 to 61
    // and so never picks the zero.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    for (int i = 0; i < 20; ++i)
        id += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

// A name outside this database's root gives nullopt and not an error, so query can skip one stray
// row; getIn treats the same result as a failure. Non-objects and malformed fields throw.
std::optional<CloudDocument> documentFromJson(const Json& json, const QString& documentsRoot)
{
    if (!json.is_object())
        throw CloudProtocolError(QStringLiteral("documento malformado"));
    const QString name = storeResponseText(json, "name");
    const QString prefix = documentsRoot + QLatin1Char('/');
    if (!name.startsWith(prefix) || !isValidDocumentPath(name.mid(prefix.size()))) {
        qWarning().noquote() << "[CloudStore] Documento fora do banco ignorado";
        return std::nullopt;
    }
    CloudDocument document;
    document.path = name.mid(prefix.size());
    // A document without fields may come without this key and then keeps an empty map.
    const auto fields = json.find("fields");
    if (fields != json.end())
        document.fields = mapFieldsFromJson(*fields);
    document.createTime = storeResponseText(json, "createTime");
    document.updateTime = storeResponseText(json, "updateTime");
    return document;
}

// ---------------------------------------------------------------------------------------------------------
// Polled listeners

struct PollSubscriber {
    std::chrono::milliseconds interval;
    DocumentListener onDocument;
    QueryListener onQuery;
    ListenerErrorHandler onError;
    // Needed beside lastSignature because a missing document has an empty signature, equal to the
    // initial one; without this flag its first absence would go unreported.
    bool heard = false;
    QStringList lastSignature;
};

// Polls one target for all its subscribers. The timer starts a poll, run performs it, and deliver
// informs the subscribers and starts the timer again, with m_polling keeping a second request from
// starting meanwhile. It has to be owned by a shared_ptr, because pollNow and deliver use
// weak_from_this and shared_from_this.
class DocumentPoller : public std::enable_shared_from_this<DocumentPoller> {
public:
    DocumentPoller(FirestoreDocumentStore& store, QString key, std::optional<QString> document,
                   std::optional<CollectionQuery> query)
        : m_store(store), m_key(std::move(key)), m_document(std::move(document)), m_query(std::move(query))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { pollNow(); });
    }

    int subscribe(PollSubscriber subscriber)
    {
        const int id = ++m_nextId;
        m_subscribers.emplace(id, std::move(subscriber));
        // The newcomer hears the current state soon, not one interval later.
        scheduleIn(std::chrono::milliseconds(0));
        return id;
    }

    void unsubscribe(int id)
    {
        m_subscribers.erase(id);
        // The last one out stops the timer and takes the poller out of the store, so a target
        // nobody listens to causes no traffic.
        if (m_subscribers.empty()) {
            m_timer.stop();
            m_store.dropPoller(m_key); // may destroy this
        }
    }

    bool touchedBy(const QString& documentPath) const
    {
        if (m_document)
            return *m_document == documentPath;
        // A query is touched by documents directly in its collection: "notes/n1" gives "notes" and
        // matches, while "notes/n1/tags/t1" gives "notes/n1/tags" and does not.
        return documentPath.section(QLatin1Char('/'), 0, -2) == m_query->collectionPath();
    }

    void pollNow()
    {
        // The answer under way may predate the change that led to this call, so the wish is noted
        // and deliver polls once more. Several calls during one request collapse into one repeat.
        if (m_polling) {
            m_again = true;
            return;
        }
        m_timer.stop();
        // QCoro tasks start running at once, so m_polling is set before this returns; the
        // discarded task carries on by itself.
        run(weak_from_this());
    }

private:
    std::chrono::milliseconds smallestInterval() const
    {
        // With no subscribers this stays at the maximum, which the ceiling in deliver's backoff
        // absorbs.
        auto smallest = std::chrono::milliseconds::max();
        for (const auto& [id, s] : m_subscribers)
            smallest = std::min(smallest, s.interval);
        return smallest;
    }

    void scheduleIn(std::chrono::milliseconds delay)
    {
        if (m_polling)
            return; // scheduled when the poll in flight ends
        m_timer.start(delay);
    }

    // Static and given a weak pointer, so the coroutine does not keep the poller alive. What the
    // request needs is copied out first, and the poller is looked up again afterwards.
    static QCoro::Task<void> run(std::weak_ptr<DocumentPoller> weak)
    {
        auto self = weak.lock();
        if (!self)
            co_return;
        self->m_polling = true;
        FirestoreDocumentStore* store = &self->m_store;
        std::optional<QString> document = self->m_document;
        std::optional<CollectionQuery> query = self->m_query;
        self.reset(); // the store may drop the poller while the request is out

        // Path and update time of the documents in result order, so an edit, an addition, a
        // removal or a new order changes it. A missing document leaves it empty.
        QStringList signature;
        std::optional<CloudDocument> doc;
        std::vector<CloudDocument> docs;
        // Failures are stored and handed to deliver, as nobody awaits this task to catch them.
        std::optional<CloudError> failure;
        try {
            if (document) {
                doc = co_await store->getIn(*document, {});
                if (doc)
                    signature = {doc->path, doc->updateTime};
            } else {
                docs = co_await store->query(*query);
                for (const auto& d : docs)
                    signature << d.path << d.updateTime;
            }
        } catch (const CloudError& e) {
            failure = e;
        } catch (const std::exception& e) {
            failure = CloudError(QString::fromUtf8(e.what()));
        }
        self = weak.lock();
        if (!self)
            co_return;
        // Cleared before deliver, so a callback that commits can start a fresh poll through
        // pollNow; scheduleIn then leaves the timer alone.
        self->m_polling = false;
        self->deliver(failure, signature, doc, docs);
    }

    void deliver(const std::optional<CloudError>& failure, const QStringList& signature,
                 const std::optional<CloudDocument>& doc, const std::vector<CloudDocument>& docs)
    {
        auto keep = shared_from_this(); // a callback may drop the last subscriber
        std::vector<int> ended;
        if (failure) {
            // Subscribers that already had an answer ride out a passing failure; those still
            // waiting for their first are ended, and a refusal ends them all.
            const bool refusal = isAuthRefusal(*failure);
            for (auto& [id, s] : m_subscribers)
                if (refusal || !s.heard)
                    ended.push_back(id);
            // Doubles from the smallest interval up to the ceiling. With 5000 ms the waits are
            // 5000, 10000, 20000, 40000 and then 60000, until a success resets this to zero.
            m_backoff = std::min(kPollBackoffCeiling, std::max(m_backoff * 2, smallestInterval()));
            qInfo().noquote() << "[CloudStore] Escuta falhou:" << failure->httpStatus() << failure->status();
        } else {
            m_backoff = std::chrono::milliseconds(0);
        }
        // The ids are copied and looked up again one by one, because a callback may subscribe or
        // unsubscribe and so change the map during the loop.
        std::vector<int> ids;
        for (const auto& [id, s] : m_subscribers)
            ids.push_back(id);
        for (const int id : ids) {
            auto it = m_subscribers.find(id);
            if (it == m_subscribers.end())
                continue;
            PollSubscriber& s = it->second;
            if (failure) {
                if (std::find(ended.begin(), ended.end(), id) != ended.end()) {
                    // Copied out and erased before the call, so the handler is told once and may
                    // destroy its own handle.
                    const auto onError = s.onError;
                    m_subscribers.erase(it);
                    if (onError)
                        onError(*failure);
                }
                continue;
            }
            if (s.heard && s.lastSignature == signature)
                continue;
            // Recorded before the callback, which may remove this entry and leave s dangling.
            s.heard = true;
            s.lastSignature = signature;
            if (m_document && s.onDocument) {
                // A copy, because unsubscribing inside the callback destroys the stored function
                // while it runs.
                const auto callback = s.onDocument;
                callback(doc);
            } else if (!m_document && s.onQuery) {
                const auto callback = s.onQuery;
                callback(docs);
            }
        }
        if (m_subscribers.empty()) {
            m_store.dropPoller(m_key);
            return;
        }
        // A poll asked for during the request takes precedence over both the interval and the
        // backoff.
        if (m_again) {
            m_again = false;
            scheduleIn(std::chrono::milliseconds(0));
        } else {
            scheduleIn(failure ? m_backoff : smallestInterval());
        }
    }

    FirestoreDocumentStore& m_store;
    QString m_key;
    // Exactly one of m_document and m_query is set by the listen methods; touchedBy and run
    // dereference the query when there is no document.
    std::optional<QString> m_document;
    std::optional<CollectionQuery> m_query;
    std::map<int, PollSubscriber> m_subscribers;
    QTimer m_timer;
    int m_nextId = 0;
    bool m_polling = false;
    bool m_again = false;
    std::chrono::milliseconds m_backoff{0};
};

namespace {

// Holds the poller weakly, so a handle may outlive it; destroying the handle then does nothing.
class PollerHandle : public ListenerHandle {
public:
    PollerHandle(std::weak_ptr<DocumentPoller> poller, int id) : m_poller(std::move(poller)), m_id(id) {}
    ~PollerHandle() override
    {
        if (auto poller = m_poller.lock())
            poller->unsubscribe(m_id);
    }

private:
    std::weak_ptr<DocumentPoller> m_poller;
    int m_id;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------

FirestoreDocumentStore::FirestoreDocumentStore(const config::CloudServicesConfig& config, CloudHttp& http, CloudAuth* auth)
    : m_config(config), m_http(http), m_auth(auth)
{
}

FirestoreDocumentStore::~FirestoreDocumentStore() = default;

QString FirestoreDocumentStore::documentsRoot() const
{
    return QStringLiteral("projects/%1/databases/%2/documents").arg(m_config.projectId, m_config.databaseId);
}

// Arguments are taken by value because the coroutine can outlive the caller's expressions. Returns
// the body of a 2xx answer; other statuses throw a CloudError carrying the HTTP code and the
// database's status, which getIn and runTransaction test.
QCoro::Task<QByteArray> FirestoreDocumentStore::call(QByteArray method, QString resource, QByteArray body, qint64 maxBytes)
{
    if (!m_config.configured())
        throw CloudNotConfiguredError(QStringLiteral("backend não configurado"));
    // At most two rounds. The request is rebuilt in each because it is moved into send, and the
    // second round passes true to idToken.
    for (int attempt = 0;; ++attempt) {
        CloudHttpRequest request;
        request.method = method;
        request.url = QUrl(m_config.firestoreBaseUrl + QLatin1Char('/') + resource);
        request.maxResponseBytes = maxBytes;
        // A null body, not an empty one, marks a request without content, as getIn passes for its
        // GET.
        if (!body.isNull()) {
            request.headers.push_back({"Content-Type", "application/json"});
            request.body = body;
        }
        // Without a signed-in user the rules decide what an anonymous caller may do.
        if (m_auth && m_auth->currentUser()) {
            const QString token = co_await m_auth->idToken(attempt > 0);
            request.headers.push_back({"Authorization", "Bearer " + token.toUtf8()});
        }
        const QUrl url = request.url;
        CloudHttpResponse response = co_await m_http.send(std::move(request));
        // The first 401 is retried if a user is signed in at that moment; a second one, or one
        // without a user, falls to the throw below.
        if (response.status == 401 && attempt == 0 && m_auth && m_auth->currentUser())
            continue;
        if (response.status >= 200 && response.status < 300)
            co_return response.body;
        const QString status = storeErrorStatus(response.body);
        throw CloudError(QStringLiteral("banco recusou (%1 %2)").arg(response.status).arg(status), response.status, status);
    }
}

QCoro::Task<std::optional<CloudDocument>> FirestoreDocumentStore::get(QString path) { return getIn(std::move(path), {}); }

// Serves plain reads, polls and transaction reads; an empty transaction id means a read outside a
// transaction.
QCoro::Task<std::optional<CloudDocument>> FirestoreDocumentStore::getIn(QString path, QByteArray transaction)
{
    checkDocumentPath(path);
    QString resource = documentsRoot() + QLatin1Char('/') + path;
    // The id may hold '+', '/' or '=', which can mean something else in a query string, so it is
    // percent-encoded: '+' becomes %2B.
    if (!transaction.isEmpty())
        resource += QStringLiteral("?transaction=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(transaction)));
    QByteArray body;
    try {
        auto request = call(QByteArray("GET"), resource, QByteArray(), kDocumentMaxBytes);
        body = co_await std::move(request);
    } catch (const CloudError& e) {
        // A missing document is a normal result; other errors go on to the caller.
        if (e.httpStatus() == 404 || e.status() == QLatin1String("NOT_FOUND"))
            co_return std::nullopt;
        throw;
    }
    auto document = documentFromJson(parseStoreBody(body), documentsRoot());
    // Also catches the nullopt that documentFromJson gives for a foreign name, so a caller never
    // receives a document under a path it did not ask for.
    if (!document || document->path != path)
        throw CloudProtocolError(QStringLiteral("documento respondido não é o pedido"));
    co_return document;
}

// A set sends no mask, a merge a mask of leaves, and an update a mask of the given paths plus an
// exists condition. commitIn encodes all its writes before calling, so an invalid path throws with
// nothing sent.
Json FirestoreDocumentStore::encodeWrite(const DocumentWrite& write) const
{
    checkDocumentPath(write.path);
    const std::string name = QString(documentsRoot() + QLatin1Char('/') + write.path).toStdString();
    if (write.kind == DocumentWrite::Kind::Delete)
        return Json{{"delete", name}};
    Json fields = Json::object();
    Json transforms = Json::array();
    Json mask = Json::array();
    switch (write.kind) {
    case DocumentWrite::Kind::Set:
        splitWriteData(write.data, FieldPath(), fields, transforms, nullptr);
        break;
    case DocumentWrite::Kind::Merge:
        splitWriteData(write.data, FieldPath(), fields, transforms, &mask);
        break;
    case DocumentWrite::Kind::Update:
        for (const auto& [path, value] : write.updates) {
            if (path.segments().isEmpty())
                throw CloudProtocolError(QStringLiteral("caminho de campo vazio"));
            if (value.isSentinel()) {
                // splitWriteData works on named fields, so the path is cut into a parent and a
                // one-entry map: a.b.c becomes the prefix a.b with the key c, and child joins them
                // again. A sentinel adds nothing to the mask.
                CloudMap one{{path.segments().last(), value}};
                Json ignored;
                splitWriteData(one, FieldPath(path.segments().mid(0, path.segments().size() - 1)), ignored, transforms, &mask);
            } else {
                // A sentinel nested inside this value makes toJson throw; it has to be given by
                // its own path.
                placeAt(fields, path.segments(), 0, value.toJson());
                mask.push_back(path.toString().toStdString());
            }
        }
        break;
    case DocumentWrite::Kind::Delete:
        break;
    }
    Json out{{"update", Json{{"name", name}, {"fields", fields}}}};
    // Sent even when empty, as for a merge of sentinels alone: without a mask the database would
    // replace the whole document with fields.
    if (write.kind != DocumentWrite::Kind::Set)
        out["updateMask"] = Json{{"fieldPaths", mask}};
    if (!transforms.empty())
        out["updateTransforms"] = transforms;
    // If the document is missing, the database refuses this write and with it the whole commit.
    if (write.kind == DocumentWrite::Kind::Update)
        out["currentDocument"] = Json{{"exists", true}};
    return out;
}

QCoro::Task<void> FirestoreDocumentStore::commit(std::vector<DocumentWrite> writes) { return commitIn(std::move(writes), {}); }

// Puts all writes into one request, which the database applies together; a transaction id ties the
// commit to that transaction's reads. Listeners are polled again only after a successful answer.
QCoro::Task<void> FirestoreDocumentStore::commitIn(std::vector<DocumentWrite> writes, QByteArray transaction)
{
    Json body{{"writes", Json::array()}};
    for (const auto& write : writes)
        body["writes"].push_back(encodeWrite(write));
    if (!transaction.isEmpty())
        body["transaction"] = transaction.toStdString();
    auto request = call(QByteArray("POST"), documentsRoot() + QLatin1String(":commit"), QByteArray::fromStdString(body.dump()), 1 << 20);
    const QByteArray answer = co_await std::move(request);
    parseStoreBody(answer);
    repollTouched(writes);
}

void FirestoreDocumentStore::repollTouched(const std::vector<DocumentWrite>& writes)
{
    // Gathered first, because a poll that fails without suspending can drop its poller from
    // m_pollers during the walk. The shared pointers keep the pollers alive meanwhile, and the
    // break adds a poller once however many writes touch it.
    std::vector<std::shared_ptr<DocumentPoller>> touched;
    for (const auto& poller : std::as_const(m_pollers))
        for (const auto& write : writes)
            if (poller->touchedBy(write.path)) {
                touched.push_back(poller);
                break;
            }
    for (const auto& poller : touched)
        poller->pollNow();
}

QCoro::Task<void> FirestoreDocumentStore::runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)> body)
{
    const QString beginResource = documentsRoot() + QLatin1String(":beginTransaction");
    const QString rollbackResource = documentsRoot() + QLatin1String(":rollback");
    const QByteArray emptyBody("{}");
    // Each round begins a new transaction and runs the body from the start, so writes queued in a
    // failed round are discarded. A failure to begin lies outside the try and reaches the caller
    // without a retry.
    for (int attempt = 0;; ++attempt) {
        auto begin = call(QByteArray("POST"), beginResource, emptyBody, 64 * 1024);
        const QByteArray begunBody = co_await std::move(begin);
        const Json begun = parseStoreBody(begunBody);
        const QByteArray id = begun.is_object() ? storeResponseText(begun, "transaction").toLatin1() : QByteArray();
        if (id.isEmpty())
            throw CloudProtocolError(QStringLiteral("transação sem id"));
        FirestoreTransaction transaction(*this, id);
        bool aborted = false;
        try {
            // Kept in a variable because co_await is not allowed inside a catch handler, and the
            // rollback has to be awaited.
            std::exception_ptr ownError;
            try {
                co_await body(transaction);
            } catch (const WaitAbandoned&) {
                throw;
            } catch (...) {
                ownError = std::current_exception();
            }
            if (ownError) {
                // A read refused as ABORTED is the database asking to retry, not the callback's error.
                bool retryable = false;
                try {
                    std::rethrow_exception(ownError);
                } catch (const CloudError& e) {
                    retryable = e.status() == QLatin1String("ABORTED");
                } catch (...) {
                }
                const QByteArray rollbackBody = QByteArray::fromStdString(Json{{"transaction", id.toStdString()}}.dump());
                // Best effort: if the rollback fails, the callback's error is still the one that
                // counts.
                try {
                    auto rollback = call(QByteArray("POST"), rollbackResource, rollbackBody, 64 * 1024);
                    co_await std::move(rollback);
                } catch (const std::exception&) {
                }
                // A rethrown CloudError passes through the outer handler too, whose test comes to
                // the same answer and lets it go on to the caller.
                if (!retryable || attempt >= kTransactionRetries)
                    std::rethrow_exception(ownError);
                aborted = true;
            } else {
                co_await commitIn(transaction.takeWrites(), id);
                co_return;
            }
        } catch (const CloudError& e) {
            // A commit refused as ABORTED can be repeated; other errors, and an abort on the sixth
            // attempt, go to the caller.
            if (e.status() != QLatin1String("ABORTED") || attempt >= kTransactionRetries)
                throw;
            aborted = true;
        }
        if (aborted) {
            // Jitter runs from 0.5 to just under 1.5 and spreads clients that collided. With a
            // base count of 100, attempt 3 waits 100 * 8 * jitter, so from 400 to just under 1200
            // ms.
            const double jitter = 0.5 + QRandomGenerator::global()->generateDouble();
            const auto delay = std::chrono::milliseconds(static_cast<qint64>(m_retryBase.count() * (1 << attempt) * jitter));
            co_await QCoro::sleepFor(delay);
        }
    }
}

QCoro::Task<std::vector<CloudDocument>> FirestoreDocumentStore::query(CollectionQuery query)
{
    // The order is part of the request in all cases, so an empty field path is refused before
    // anything is sent.
    if (!isValidCollectionPath(query.collectionPath()) || query.orderBy.segments().isEmpty())
        throw CloudProtocolError(QStringLiteral("consulta inválida"));
    const std::string direction = query.descending ? "DESCENDING" : "ASCENDING";
    Json structured{{"from", Json::array({Json{{"collectionId", query.collectionId.toStdString()}}})},
                    {"orderBy", Json::array({Json{{"field", Json{{"fieldPath", query.orderBy.toString().toStdString()}}},
                                                  {"direction", direction}}})}};
    if (query.limit > 0)
        structured["limit"] = query.limit;
    const QString parent = query.parentPath.isEmpty() ? documentsRoot() : documentsRoot() + QLatin1Char('/') + query.parentPath;
    auto request = call(QByteArray("POST"), parent + QLatin1String(":runQuery"),
                        QByteArray::fromStdString(Json{{"structuredQuery", structured}}.dump()), kDocumentMaxBytes);
    const QByteArray answer = co_await std::move(request);
    const Json results = parseStoreBody(answer);
    if (!results.is_array())
        throw CloudProtocolError(QStringLiteral("resposta de consulta inválida"));
    std::vector<CloudDocument> documents;
    const QString collection = query.collectionPath();
    for (const auto& result : results) {
        if (!result.is_object())
            throw CloudProtocolError(QStringLiteral("resposta de consulta inválida"));
        const auto document = result.find("document");
        if (document == result.end())
            continue; // a read time alone
        auto parsed = documentFromJson(*document, documentsRoot());
        if (!parsed)
            continue;
        // A row from another collection is skipped with a warning, so the rest of the result still
        // arrives.
        if (parsed->path.section(QLatin1Char('/'), 0, -2) != collection) {
            qWarning().noquote() << "[CloudStore] Documento fora da coleção consultada ignorado";
            continue;
        }
        documents.push_back(std::move(*parsed));
    }
    co_return documents;
}

// make runs only when the key has no poller yet, so equal listeners share one.
std::shared_ptr<DocumentPoller> FirestoreDocumentStore::pollerFor(const QString& key,
                                                                  std::function<std::shared_ptr<DocumentPoller>()> make)
{
    auto it = m_pollers.find(key);
    if (it == m_pollers.end())
        it = m_pollers.insert(key, make());
    return *it;
}

void FirestoreDocumentStore::dropPoller(const QString& key)
{
    // Released on the next turn of the loop: the poller may be the caller.
    const auto poller = m_pollers.take(key);
    if (poller)
        QTimer::singleShot(0, [poller] {});
}

std::unique_ptr<ListenerHandle> FirestoreDocumentStore::listenDocument(QString path, std::chrono::milliseconds interval,
                                                                       DocumentListener onChange, ListenerErrorHandler onError)
{
    // A bad path throws to the caller before a poller exists, whereas failures while polling go to
    // onError.
    checkDocumentPath(path);
    const QString key = QStringLiteral("doc:") + path;
    auto poller = pollerFor(key, [&] { return std::make_shared<DocumentPoller>(*this, key, path, std::nullopt); });
    const int id = poller->subscribe(PollSubscriber{interval, std::move(onChange), {}, std::move(onError), false, {}});
    return std::make_unique<PollerHandle>(poller, id);
}

std::unique_ptr<ListenerHandle> FirestoreDocumentStore::listenQuery(CollectionQuery query, std::chrono::milliseconds interval,
                                                                    QueryListener onChange, ListenerErrorHandler onError)
{
    // Holds what shapes the result but not the interval, so listeners with different intervals
    // share a poller, which follows the shortest. Notes ordered by title, ascending, with a limit
    // of 20 give "query:notes|title|0|20".
    const QString key = QStringLiteral("query:%1|%2|%3|%4")
                            .arg(query.collectionPath(), query.orderBy.toString())
                            .arg(query.descending ? 1 : 0)
                            .arg(query.limit);
    auto poller = pollerFor(key, [&] { return std::make_shared<DocumentPoller>(*this, key, std::nullopt, query); });
    const int id = poller->subscribe(PollSubscriber{interval, {}, std::move(onChange), std::move(onError), false, {}});
    return std::make_unique<PollerHandle>(poller, id);
}

} // namespace mesavo::cloud
