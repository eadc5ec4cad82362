/*
 * Gives a user's support tickets a cloud form: tickets sit below the user's document, and
 * messages, reopen requests and evaluations sit below each ticket. The watch methods turn listener
 * results into model values and hand them to the caller's callback. Replies, reopen requests and
 * evaluations run in transactions that read the ticket first, so the state check and the writes
 * belong together. Creating a ticket goes through a cloud function instead, and the id it answers
 * with is checked before it is used as a path segment. Nothing is cached here, so a change shows
 * up through the listeners and not through the write calls.
 */
#include "support/tickets/support_ticket_repository.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "cloud/functions_client.h"
#include "models/catalogue_access.h"
#include "state/state_argument_error.h"
#include "state/state_error.h"
#include "state/store/preference_store.h"
#include "support/identity/store_identity_service.h"
#include "support/tickets/support_ticket_documents.h"

#include <QRegularExpression>

namespace mesavo::support {

using cloud::CloudMap;
using cloud::CloudValue;
using cloud::DocumentWrite;
using cloud::FieldPath;

namespace {

// The fallback covers a missing document, an absent field and a null value alike. Callers pick the
// fallback that decides how a ticket without a status is treated, so it is part of their rule and
// not a display default.
QString ticketField(const std::optional<cloud::CloudDocument>& doc, const char* key, const QString& fallback)
{
    if (!doc)
        return fallback;
    return cloudText(doc->field(QString::fromLatin1(key))).value_or(fallback);
}

// The cycle is part of a document key, so reader and writer must agree on it. A missing,
// unreadable or too small value counts as 1: a stored 0 gives 1, the text "3" gives 3, and the
// floating value 2.0 gives 1 because a double is not accepted as an integer.
qint64 storedCycleAtLeastOne(const cloud::CloudDocument& doc)
{
    const qint64 cycle = cloudInteger(doc.field(QStringLiteral("closureCycle"))).value_or(0);
    return cycle < 1 ? 1 : cycle;
}

nlohmann::ordered_json parsedObjectOrEmpty(const QByteArray& body)
{
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    // An array or a bare number is valid JSON but is replaced as well, which lets callers use
    // contains() without checking the type.
    const auto parsed = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return nlohmann::ordered_json::object();
    return parsed;
}

QString jsonText(const nlohmann::ordered_json& value)
{
    // Taken directly because dump() would put quotes around a text. Other values keep their JSON
    // form, so a numeric id 42 becomes "42", while null becomes an empty text.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

} // namespace

// A message that already has ownerReadAt is left out, so working from a freshly read list does not
// stamp an earlier receipt again.
QStringList supportMessageIdsNeedingReadReceipt(const QList<SupportTicketMessage>& messages)
{
    QStringList ids;
    for (const auto& message : messages)
        if (message.isFromSupport() && !message.ownerReadAt)
            ids << message.id;
    return ids;
}

bool isUsableSupportTicketId(const QString& id)
{
    // The id is joined into a path by ticketPath, where a slash would add segments and name a
    // different document. The empty and dot names are refused for the same use.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    // The limit counts UTF-8 bytes, not QString characters: 1500 ASCII letters pass, while 800
    // letters "é" take 1600 bytes and are refused.
    if (id.toUtf8().size() > 1500)
        return false;
    // The dot must match line breaks too, or an id with a newline between the underscores would
    // slip past. "____" is refused because the middle may be empty; "__a" is accepted.
    static const QRegularExpression reserved(QStringLiteral("^__.*__$"), QRegularExpression::DotMatchesEverythingOption);
    return !reserved.match(id).hasMatch();
}

SupportTicketRepository::SupportTicketRepository() : SupportTicketRepository(cloud::CloudApp::instance(), PreferenceStore::instance()) {}

// Both are kept as references, so the cloud app and the store must outlive the repository.
SupportTicketRepository::SupportTicketRepository(cloud::CloudApp& cloud, PreferenceStore& store) : m_cloud(cloud), m_store(store) {}

QString SupportTicketRepository::userPath(const QString& uid) { return QStringLiteral("support_users/") + uid; }

QString SupportTicketRepository::ticketPath(const QString& uid, const QString& ticketId)
{
    return userPath(uid) + QStringLiteral("/tickets/") + ticketId;
}

// One fixed key per cycle, for example "cycle_3", puts a second request or evaluation for the same
// closure on the same path. That is how requestReopen and submitEvaluation notice a repeat.
QString SupportTicketRepository::cycleKey(qint64 cycle) { return QStringLiteral("cycle_") + QString::number(cycle); }

SupportTicketRepository::Listener SupportTicketRepository::watchTickets(const QString& uid, std::chrono::milliseconds interval,
                                                                        std::function<void(QList<SupportTicket>)> onChange,
                                                                        ErrorHandler onError) const
{
    cloud::CollectionQuery query;
    query.parentPath = userPath(uid);
    query.collectionId = QStringLiteral("tickets");
    // Newest change first. A reply or a reopen request writes updatedAt and so moves its ticket
    // up; marking a ticket seen or rating it does not, and the ticket keeps its place.
    query.orderBy = FieldPath::of({QStringLiteral("updatedAt")});
    query.descending = true;
    return m_cloud.documents().listenQuery(
        query, interval,
        [onChange = std::move(onChange)](const std::vector<cloud::CloudDocument>& docs) {
            // The list is rebuilt in full from each result, so onChange receives a replacement and
            // not a difference. The lambda holds only the callback, not the repository.
            QList<SupportTicket> tickets;
            tickets.reserve(qsizetype(docs.size()));
            for (const auto& doc : docs)
                tickets << supportTicketFromDocument(doc);
            onChange(std::move(tickets));
        },
        std::move(onError));
}

SupportTicketRepository::Listener SupportTicketRepository::watchTicket(const QString& uid, const QString& ticketId,
                                                                       std::chrono::milliseconds interval,
                                                                       std::function<void(SupportTicket)> onChange,
                                                                       ErrorHandler onError) const
{
    // Because absent documents are skipped, onChange is not told when the ticket disappears; the
    // caller keeps the last ticket it was given.
    return m_cloud.documents().listenDocument(
        ticketPath(uid, ticketId), interval,
        [onChange = std::move(onChange)](const std::optional<cloud::CloudDocument>& doc) {
            // A missing document, or one without data, is skipped.
            if (doc && !doc->fields.empty())
                onChange(supportTicketFromDocument(*doc));
        },
        std::move(onError));
}

SupportTicketRepository::Listener SupportTicketRepository::watchMessages(const QString& uid, const QString& ticketId,
                                                                         std::chrono::milliseconds interval,
                                                                         std::function<void(QList<SupportTicketMessage>)> onChange,
                                                                         ErrorHandler onError) const
{
    cloud::CollectionQuery query;
    query.parentPath = ticketPath(uid, ticketId);
    query.collectionId = QStringLiteral("messages");
    // Messages written by this class take createdAt from the server, so the conversation follows
    // the server's clock and not that of the device.
    query.orderBy = FieldPath::of({QStringLiteral("createdAt")});
    return m_cloud.documents().listenQuery(
        query, interval,
        [onChange = std::move(onChange)](const std::vector<cloud::CloudDocument>& docs) {
            QList<SupportTicketMessage> messages;
            messages.reserve(qsizetype(docs.size()));
            for (const auto& doc : docs)
                messages << supportTicketMessageFromDocument(doc);
            onChange(std::move(messages));
        },
        std::move(onError));
}

// The ticket id comes before the uid here, the reverse of ticketPath. Both are QString, so swapped
// arguments would compile and watch another path. The listener stays bound to one cycle; following
// a later closure takes a new listener.
SupportTicketRepository::Listener SupportTicketRepository::watchReopenRequest(
    qint64 closureCycle, const QString& ticketId, const QString& uid, std::chrono::milliseconds interval,
    std::function<void(std::optional<SupportTicketReopenRequest>)> onChange, ErrorHandler onError) const
{
    return m_cloud.documents().listenDocument(
        ticketPath(uid, ticketId) + QStringLiteral("/reopen_requests/") + cycleKey(closureCycle), interval,
        [onChange = std::move(onChange)](const std::optional<cloud::CloudDocument>& doc) {
            // Unlike watchTicket, absence is passed on as an empty optional, since "no request yet
            // for this cycle" is a state the caller has to know.
            onChange(supportTicketReopenRequestFromDocument(doc));
        },
        std::move(onError));
}

SupportTicketRepository::Listener SupportTicketRepository::watchEvaluation(
    qint64 closureCycle, const QString& ticketId, const QString& uid, std::chrono::milliseconds interval,
    std::function<void(std::optional<SupportTicketEvaluation>)> onChange, ErrorHandler onError) const
{
    return m_cloud.documents().listenDocument(
        ticketPath(uid, ticketId) + QStringLiteral("/evaluations/") + cycleKey(closureCycle), interval,
        [onChange = std::move(onChange)](const std::optional<cloud::CloudDocument>& doc) {
            // An empty optional means that this closure has not been rated, even if an earlier
            // cycle has an evaluation.
            onChange(supportTicketEvaluationFromDocument(doc));
        },
        std::move(onError));
}

// Parameters are taken by value throughout the coroutines, because the frame needs its own copies
// once it suspends and the caller's temporaries are gone.
QCoro::Task<void> SupportTicketRepository::ensureSupportUserProfile(QString uid, QString email, std::optional<QString> displayName,
                                                                    QString storeName,
                                                                    std::optional<LocalDateTime> consentAcceptedAt) const
{
    // An absent name or consent time is written as an explicit null, not left out. In a merge that
    // replaces the stored value, so passing none clears the field.
    CloudMap profile{{QStringLiteral("email"), email},
                     {QStringLiteral("displayName"), displayName ? CloudValue(*displayName) : CloudValue(nullptr)},
                     {QStringLiteral("storeName"), storeName},
                     {QStringLiteral("consentAcceptedAt"), consentAcceptedAt ? CloudValue(*consentAcceptedAt) : CloudValue(nullptr)},
                     {QStringLiteral("lastSeenAt"), CloudValue::serverTimestamp()},
                     {QStringLiteral("updatedAt"), CloudValue::serverTimestamp()}};
    std::vector<DocumentWrite> writes{DocumentWrite::merge(userPath(uid), std::move(profile))};
    auto commit = m_cloud.documents().commit(std::move(writes));
    co_await std::move(commit);
}

QCoro::Task<void> SupportTicketRepository::markTicketSeenByOwner(QString ticketId, QString uid) const
{
    // Only the flag is written. Leaving updatedAt alone keeps the act of opening a ticket from
    // reordering the list in watchTickets.
    std::vector<DocumentWrite> writes{DocumentWrite::merge(ticketPath(uid, ticketId), CloudMap{{QStringLiteral("unreadByOwner"), false}})};
    auto commit = m_cloud.documents().commit(std::move(writes));
    co_await std::move(commit);
}

QCoro::Task<void> SupportTicketRepository::markSupportMessagesSeenByOwner(QList<SupportTicketMessage> messages, QString ticketId,
                                                                          QString uid) const
{
    const QStringList ids = supportMessageIdsNeedingReadReceipt(messages);
    const QString messagesPath = ticketPath(uid, ticketId) + QStringLiteral("/messages/");
    // With 850 ids the starts are 0, 400 and 800, giving batches of 400, 400 and 50. With no ids
    // the loop does not run and nothing is committed. Receipts from batches before a failure stay
    // stored.
    for (qsizetype start = 0; start < ids.size(); start += kReceiptBatchSize) {
        std::vector<DocumentWrite> batch;
        for (qsizetype i = start; i < std::min<qsizetype>(ids.size(), start + kReceiptBatchSize); ++i)
            batch.push_back(DocumentWrite::update(messagesPath + ids.at(i),
                                                  {{FieldPath::of({QStringLiteral("ownerReadAt")}), CloudValue::serverTimestamp()}}));
        auto commit = m_cloud.documents().commit(std::move(batch));
        co_await std::move(commit);
    }
}

QCoro::Task<void> SupportTicketRepository::replyToTicket(QString text, QString senderLabel, QString ticketId, QString uid) const
{
    // Blank text ends quietly here, whereas requestReopen raises an error for it, so a caller gets
    // no sign that nothing was sent.
    const QString reply = text.trimmed();
    if (reply.isEmpty())
        co_return;
    const QString path = ticketPath(uid, ticketId);
    // The id is chosen outside the transaction body. Should the body run more than once, it writes
    // to the same message path and not to a second message.
    const QString messagePath = path + QStringLiteral("/messages/") + cloud::DocumentStore::newDocumentId();
    // The body captures locals by reference. That holds only because this coroutine awaits the
    // transaction before its frame ends.
    auto transaction = m_cloud.documents().runTransaction([&](cloud::DocumentTransaction& tx) -> QCoro::Task<void> {
        const auto ticket = co_await tx.get(path);
        // A ticket without a status falls back to "aberto" and accepts replies; only a missing
        // ticket or the status "fechado" is refused.
        if (!ticket || ticketField(ticket, "status", QStringLiteral("aberto")) == QLatin1String("fechado"))
            throw StateError(catalogue::interfaceLanguage()->supportTicketFinishedError());
        tx.set(messagePath, CloudMap{{QStringLiteral("senderType"), "user"},
                                     {QStringLiteral("senderLabel"), senderLabel},
                                     {QStringLiteral("messageType"), "message"},
                                     {QStringLiteral("text"), reply},
                                     {QStringLiteral("createdAt"), CloudValue::serverTimestamp()}});
        // The summary fields change in the same transaction as the message, so the list preview
        // matches the conversation. Any status other than "fechado" returns to "aberto", and the
        // owner's unread flag is cleared because the owner is the one writing.
        tx.merge(path, CloudMap{{QStringLiteral("status"), "aberto"},
                                {QStringLiteral("updatedAt"), CloudValue::serverTimestamp()},
                                {QStringLiteral("lastMessagePreview"), reply},
                                {QStringLiteral("lastMessageSenderType"), "user"},
                                {QStringLiteral("lastCustomerMessageAt"), CloudValue::serverTimestamp()},
                                {QStringLiteral("unreadBySupport"), true},
                                {QStringLiteral("unreadByOwner"), false}});
    });
    co_await std::move(transaction);
}

QCoro::Task<void> SupportTicketRepository::requestReopen(qint64 closureCycle, QString reason, QString senderLabel, QString ticketId,
                                                         QString uid) const
{
    const QString trimmed = reason.trimmed();
    // Checked before any cloud access; the untrimmed reason goes into the error.
    if (trimmed.isEmpty())
        throw StateArgumentError(QStringLiteral("reason"), reason, catalogue::interfaceLanguage()->supportReopenReasonMissing());
    const QString path = ticketPath(uid, ticketId);
    const QString key = cycleKey(closureCycle);
    const QString requestPath = path + QStringLiteral("/reopen_requests/") + key;
    const QString messagePath = path + QStringLiteral("/messages/") + cloud::DocumentStore::newDocumentId();
    auto transaction = m_cloud.documents().runTransaction([&](cloud::DocumentTransaction& tx) -> QCoro::Task<void> {
        const auto ticket = co_await tx.get(path);
        if (!ticket)
            throw StateError(catalogue::interfaceLanguage()->supportTicketNotFound());
        // The cycle must match as well as the status. If the ticket was reopened and closed again
        // as cycle 2, a screen still holding cycle 1 is refused. A missing status counts as open
        // and is refused too.
        if (ticketField(ticket, "status", QStringLiteral("aberto")) != QLatin1String("fechado")
            || storedCycleAtLeastOne(*ticket) != closureCycle)
            throw StateError(catalogue::interfaceLanguage()->supportReopenUnavailable());
        // Both reads come before the first write. The existence of the document is enough to
        // refuse, whatever its status, so each closure gets at most one request.
        const auto existing = co_await tx.get(requestPath);
        if (existing)
            throw StateError(catalogue::interfaceLanguage()->supportReopenAlreadyRequested());
        tx.set(requestPath, CloudMap{{QStringLiteral("closureCycle"), closureCycle},
                                     {QStringLiteral("closureKey"), key},
                                     {QStringLiteral("reason"), trimmed},
                                     {QStringLiteral("status"), "pending"},
                                     {QStringLiteral("requestedBy"), uid},
                                     {QStringLiteral("createdAt"), CloudValue::serverTimestamp()}});
        // The reason is stored a second time as a message, so that it appears in the conversation;
        // its messageType tells it apart from a plain reply.
        tx.set(messagePath, CloudMap{{QStringLiteral("senderType"), "user"},
                                     {QStringLiteral("senderLabel"), senderLabel},
                                     {QStringLiteral("messageType"), "reopen_request"},
                                     {QStringLiteral("text"), trimmed},
                                     {QStringLiteral("createdAt"), CloudValue::serverTimestamp()}});
        // The ticket's own status is not touched: it remains "fechado" while
        // latestReopenRequestStatus is "pending".
        tx.merge(path, CloudMap{{QStringLiteral("latestReopenRequestStatus"), "pending"},
                                {QStringLiteral("latestReopenRequestAt"), CloudValue::serverTimestamp()},
                                {QStringLiteral("lastMessagePreview"), trimmed},
                                {QStringLiteral("lastMessageSenderType"), "user"},
                                {QStringLiteral("lastCustomerMessageAt"), CloudValue::serverTimestamp()},
                                {QStringLiteral("unreadBySupport"), true},
                                {QStringLiteral("updatedAt"), CloudValue::serverTimestamp()}});
    });
    co_await std::move(transaction);
}

QCoro::Task<void> SupportTicketRepository::submitEvaluation(qint64 closureCycle, QString comment, int rating, QString ticketId,
                                                            QString uid) const
{
    // Runs before any cloud access: 1 and 5 pass, 0 and 6 are refused.
    if (rating < 1 || rating > 5)
        throw StateArgumentError(QStringLiteral("rating"), rating,
                                 QStringLiteral("Invalid value: Not in inclusive range 1..5: %1").arg(rating));
    // An empty comment is allowed and is stored as empty text.
    const QString trimmed = comment.trimmed();
    const QString path = ticketPath(uid, ticketId);
    const QString key = cycleKey(closureCycle);
    const QString evaluationPath = path + QStringLiteral("/evaluations/") + key;
    auto transaction = m_cloud.documents().runTransaction([&](cloud::DocumentTransaction& tx) -> QCoro::Task<void> {
        const auto ticket = co_await tx.get(path);
        if (!ticket)
            throw StateError(catalogue::interfaceLanguage()->supportTicketNotFound());
        // An absent status does not count as closed here.
        if (ticketField(ticket, "status", QString()) != QLatin1String("fechado") || storedCycleAtLeastOne(*ticket) != closureCycle)
            throw StateError(catalogue::interfaceLanguage()->supportEvaluationUnavailable());
        // Reading inside the transaction ties the check to the write, so a closure is rated once
        // and the rating is not replaced.
        const auto existing = co_await tx.get(evaluationPath);
        if (existing)
            throw StateError(catalogue::interfaceLanguage()->supportAlreadyEvaluated());
        tx.set(evaluationPath, CloudMap{{QStringLiteral("closureCycle"), closureCycle},
                                        {QStringLiteral("closureKey"), key},
                                        {QStringLiteral("rating"), rating},
                                        {QStringLiteral("comment"), trimmed},
                                        {QStringLiteral("createdAt"), CloudValue::serverTimestamp()}});
        // The ticket carries a copy of the latest rating only, overwritten when a later closure is
        // rated; the evaluation documents keep one per cycle. No unread flag or updatedAt is set.
        tx.merge(path, CloudMap{{QStringLiteral("latestRating"), rating}, {QStringLiteral("latestRatingComment"), trimmed}});
    });
    co_await std::move(transaction);
}

QCoro::Task<QString> SupportTicketRepository::createTicket(QString appVersion, QString category, QString message, QString ownerEmail,
                                                           QString priority, QString storeName, QString subject, QString uid,
                                                           std::optional<nlohmann::ordered_json> featureInsights) const
{
    // The token sent below belongs to the signed-in account, so a uid from an earlier session must
    // not be used with it.
    const auto user = m_cloud.auth().currentUser();
    if (!user || user->uid != uid)
        throw StateError(catalogue::interfaceLanguage()->supportSignInAgain());
    // The function needs the store's identity, so a store without an id is refused before anything
    // is sent.
    const auto storeId = StoreIdentityService(m_store).readStoreId();
    if (!storeId)
        throw StateError(catalogue::interfaceLanguage()->supportNoCompanyId());
    nlohmann::ordered_json body{{"storeId", storeId->toStdString()},
                                {"subject", subject.trimmed().toStdString()},
                                {"category", category.toStdString()},
                                {"priority", priority.toStdString()},
                                {"message", message.trimmed().toStdString()},
                                {"appVersion", appVersion.toStdString()},
                                {"ownerEmail", ownerEmail.toStdString()},
                                {"storeName", storeName.toStdString()}};
    if (featureInsights && featureInsights->is_object() && !featureInsights->empty())
        body["featureInsights"] = *featureInsights;
    // m_cloud is used again after this suspension, so the repository must stay alive until the
    // task has finished.
    auto tokenTask = m_cloud.auth().idToken(false);
    const QString token = co_await std::move(tokenTask);
    auto post = m_cloud.functions().post(QStringLiteral("api/create-support-ticket"), std::move(body), token);
    const cloud::FunctionResponse response = co_await std::move(post);
    // Parsed before the status check because failures take their code from the same body.
    const auto answer = parsedObjectOrEmpty(response.body);
    if (response.status < 200 || response.status > 299) {
        // A refusal with {"status":"busy"} reports "busy"; a body that is not a JSON object has no
        // such key and reports "server_error".
        const QString code = answer.contains("status") ? jsonText(answer["status"]) : QStringLiteral("server_error");
        throw StateError(catalogue::interfaceLanguage()->supportCreateFailed(code));
    }
    // A missing or null id becomes an empty text, which the check below refuses, so both cases end
    // in the same error.
    const QString ticketId = answer.contains("ticketId") ? jsonText(answer["ticketId"]) : QString();
    if (!isUsableSupportTicketId(ticketId))
        throw StateError(catalogue::interfaceLanguage()->supportCreateNoTicket());
    co_return ticketId;
}

} // namespace mesavo::support
