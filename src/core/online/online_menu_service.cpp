/*
 * Links this device to a store of the online menu, publishes its catalog and photos, and opens the
 * order event socket. Linking, publishing, retrying, discarding and withdrawing go through run(),
 * which admits one action at a time and turns failures into a status text and an outcome. A
 * publication is written to a file before flush() sends it, so a failed send can be repeated.
 * m_record holds the stored identity, m_store the service's last word on the store. initialize()
 * must come first: it sets the folder and reads the record. Steps that use members after a wait
 * check m_alive first.
 */
#include "online/online_menu_service.h"

#include "cloud/cloud_errors.h"
#include "cloud/functions_client.h"
#include "online/company_account_port.h"
#include "online/online_catalog.h"
#include "models/catalogue_access.h"
#include "online/online_menu_exception.h"
#include "state/store/preference_store.h"
#include "state/signal_wait.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace mesavo::online {

namespace {

using Json = nlohmann::ordered_json;

// The operator's texts, in the interface language of the moment they are formed.
std::unique_ptr<AppLocalizations> menuTexts() { return catalogue::interfaceLanguage(); }

// Both limits are in bytes of the image file, before base64 makes it longer. They apply to images
// sent with the profile and to those received with it.
constexpr qint64 kOnlineLogoLimit = 500000;
constexpr qint64 kOnlineCoverLimit = 1500000;

// The service is gone (disposed or destroyed) while a step waited: the step ends without touching it.
struct OnlineDisposed {};

// The flag is shared, so a coroutine's copy stays readable after the service is destroyed.
// OnlineDisposed does not derive from std::exception; callers catch it by its own type and end
// without touching members.
void checkOnlineAlive(const std::shared_ptr<bool>& alive)
{
    if (!*alive)
        throw OnlineDisposed{};
}

QString onlineQText(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// The text of a member, none when it is absent or not a text.
std::optional<QString> onlineTextMember(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return onlineQText(*it);
}

// Gives a pointer into the store's JSON, or null when the store is none, is not an object or lacks
// the key. The pointer ends with the next assignment to that store, so use it before another wait.
const Json* onlineStoreMember(const std::optional<Json>& store, const char* key)
{
    if (!store || !store->is_object())
        return nullptr;
    const auto it = store->find(key);
    return it != store->end() ? &*it : nullptr;
}

Json onlineParseObject(const QByteArray& bytes)
{
    // The last argument turns parse exceptions off: malformed or empty input gives a discarded
    // value, which is not an object and so becomes {}. A successful reply without a body therefore
    // counts as an empty object.
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

QByteArray onlineDump(const Json& json) { return QByteArray::fromStdString(json.dump()); }

QString onlineTypeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    // __cxa_demangle() allocates its result with malloc(), so it is released with free(); a null
    // from a failed call is harmless there.
    std::free(demangled);
    return name;
}

// The error table of the device API, first matching row.
OnlineMenuException onlineFailureFor(int status, const Json& reply)
{
    std::optional<Json> code;
    if (const auto error = reply.find("error"); error != reply.end() && !error->is_null()) {
        // A reply whose "error" is not an object is no answer this client can read.
        if (!error->is_object())
            throw std::runtime_error("error member is not an object");
        if (const auto c = error->find("code"); c != error->end() && !c->is_null())
            code = *c;
    }
    const auto codeIs = [&code](const char* text) { return code && code->is_string() && code->get<std::string>() == text; };
    // The order of the rows matters. A 400 with IMAGE_INVALID must be told as a refused photo
    // before the general 400 row is reached, and ACTIVATION_EXPIRED must come before the general
    // 401. Only the 409 row hands the service's code on to the caller.
    if (codeIs("IMAGE_INVALID") || codeIs("IMAGE_HASH_MISMATCH") || codeIs("IMAGE_NOT_READY") || status == 415)
        return OnlineMenuException(menuTexts()->onlineMenuPhotoRefused(), false, std::nullopt, status);
    if (status == 400 || status == 413)
        return OnlineMenuException(menuTexts()->onlineMenuCatalogRefused(), false,
                                   std::nullopt, status);
    if (status == 401 && codeIs("ACTIVATION_EXPIRED"))
        return OnlineMenuException(menuTexts()->onlineMenuActivationExpired(), false, std::nullopt, status);
    if (status == 401)
        return OnlineMenuException(menuTexts()->onlineMenuAuthorizationInvalid(), false,
                                   std::nullopt, status);
    if (status == 409) {
        // This is thrown inside request(), whose last handler turns it into the retryable
        // connection failure, so a conflict with an unreadable code is not reported as a conflict.
        if (code && !code->is_string())
            throw std::runtime_error("conflict code is not a text");
        return OnlineMenuException(menuTexts()->onlineMenuPublicationConflict(),
                                   false, code ? std::optional<QString>(onlineQText(*code)) : std::nullopt, status);
    }
    // All other statuses, 403, 404 and 503 among them, end here as retryable, so run() arms the
    // retry timer when a publication is pending.
    return OnlineMenuException(menuTexts()->onlineMenuServiceUnreachable(), true,
                               std::nullopt, status);
}

// Started and not waited for: nothing escapes to the event loop.
template <typename T>
void startOnlineDetached(QCoro::Task<T> task)
{
    // The task is a parameter, not a capture: parameters are moved into the coroutine's own frame,
    // while captures would go with this temporary lambda at the first suspension.
    [](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& e) {
            qWarning().noquote() << "OnlineMenuService failure:" << onlineTypeName(typeid(e));
        } catch (...) {
        }
    }(std::move(task));
}

bool onlineProfileTextsComplete(const QString& name, const QString& phone, const QString& address)
{
    // Only the digits 0 to 9 count, so separators neither help nor hurt: "(11) 98765-4321" has 11
    // and passes. Name and address are measured by their length as given; both callers trim the
    // texts before.
    const auto digits = std::count_if(phone.begin(), phone.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return name.size() >= 2 && digits >= 10 && address.size() >= 8;
}

// Gives none for a missing, unreadable or oversized file, which the caller treats as "no image"
// rather than as an error. The kind follows the file's ending alone: .png in any case is png,
// everything else is declared jpeg.
std::optional<QString> onlineDataUrl(const std::optional<QString>& path, qint64 limit)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    QFile file(*path);
    if (!file.exists() || file.size() > limit || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    const QString kind = path->toLower().endsWith(QLatin1String(".png")) ? QStringLiteral("png") : QStringLiteral("jpeg");
    return QStringLiteral("data:image/") + kind + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

OnlineMenuService::OnlineMenuService(OnlineServiceConfig config, CompanyAccountPort& account, cloud::SecretStore& secrets,
                                     PreferenceStore& preferences, cloud::FunctionsClient& functions)
    : m_config(std::move(config)), m_account(account), m_records(secrets), m_preferences(preferences),
      m_functions(functions), m_context(std::make_unique<QObject>()),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are not followed; a 3xx reply comes back as it is and lands in the last row of the
    // error table.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_status = menuTexts()->onlineMenuStatusLoading();
    // The timer is a child of m_context, as are the connections made with it as receiver, so
    // resetting that one object in dispose() ends them together.
    m_retryTimer = new QTimer(m_context.get());
    m_retryTimer->setSingleShot(true);
    QObject::connect(m_retryTimer, &QTimer::timeout, m_context.get(), [this] { startOnlineDetached(retryPending()); });
}

OnlineMenuService::~OnlineMenuService() { dispose(); }

// Named by device id, so a publication that waits for one identity is not picked up after the
// record has changed to another.
QString OnlineMenuService::pendingFilePath() const
{
    return QDir(m_directory).filePath(onlineDeviceId() + QStringLiteral(".json"));
}

QString OnlineMenuService::imageDirectoryPath() const
{
    return QDir(m_directory).filePath(onlineDeviceId() + QStringLiteral("-images"));
}

bool OnlineMenuService::retryArmed() const { return m_retryTimer && m_retryTimer->isActive(); }

// Needs the store both in the saved record and in memory. When refresh() finds no store it clears
// m_store, and that alone ends the link for this object although the record still has its copy.
bool OnlineMenuService::linked() const
{
    if (!m_record || !m_store)
        return false;
    const auto it = m_record->find("store");
    return it != m_record->end() && !it->is_null();
}

bool OnlineMenuService::setupRequired() const
{
    if (!linked())
        return false;
    const auto it = m_store->find("setupVersion");
    // A missing or non-numeric setupVersion counts as 0 and means the setup is still to be done;
    // fractions are cut, so 0.9 is 0 too. A device that is not linked answers false above.
    const qint64 version = it != m_store->end() && it->is_number() ? static_cast<qint64>(it->get<double>()) : 0;
    return version < 1;
}

QString OnlineMenuService::onlineDeviceId() const
{
    if (!m_record)
        return {};
    return onlineTextMember(*m_record, "deviceId").value_or(QString());
}

void OnlineMenuService::notify()
{
    if (!m_disposed)
        notifyListeners();
}

void OnlineMenuService::cancelRetry()
{
    if (m_retryTimer)
        m_retryTimer->stop();
}

void OnlineMenuService::schedule()
{
    if (m_disposed)
        return;
    // Arming again replaces a running countdown, so there is at most one retry waiting.
    m_retryTimer->stop();
    m_armedDelays.push_back(m_retryDelay);
    m_retryTimer->start(m_config.retryUnit * m_retryDelay);
    // The delay used now was armed above; this prepares the next one. After a successful run set
    // it to 5, failures in a row wait 5, 10, 20, 40 and then 60 units each time.
    m_retryDelay = std::min(m_retryDelay * 2, 60);
}

void OnlineMenuService::dispose()
{
    if (m_disposed)
        return;
    // The flag must fall before the context and the replies go, because both wake waiting steps,
    // and those decide by it whether the members may still be used.
    m_disposed = true;
    *m_alive = false;
    cancelRetry();
    // Drops the account subscription with the timer's connection.
    m_context.reset();
    // The timer was deleted with its parent above; the null keeps retryArmed() and cancelRetry()
    // from using the old address.
    m_retryTimer = nullptr;
    // Open requests end now; their steps wake, see the service gone and stop.
    const auto open = m_openReplies;
    // abort() makes a reply finish at once and may wake its step, so the loop runs over a copy.
    // The QPointer entries skip replies that are already deleted.
    m_openReplies.clear();
    for (const QPointer<QNetworkReply>& reply : open) {
        if (reply)
            reply->abort();
    }
}

// --- request layer ---

QCoro::Task<Json> OnlineMenuService::request(QByteArray method, QString path, std::optional<Body> body)
{
    auto alive = m_alive;
    // Failures leave this block in two forms only. An error answer keeps its row of the table, and
    // a disposed service is passed on as such. Everything else, whether a bad address, a time-out,
    // an oversized reply or an unreadable error, becomes the retryable waiting-for-connection
    // failure, which has no HTTP status.
    try {
        const QUrl url(base() + path);
        // The scheme is tested before the request is built, so the device token is not sent over
        // plain http.
        if (base().isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
            throw std::runtime_error("device API not configured");
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        if (!m_config.extraCaCertificates.isEmpty())
            ssl.addCaCertificates(m_config.extraCaCertificates);
        request.setSslConfiguration(ssl);
        if (body)
            request.setRawHeader("Content-Type", body->contentType.isEmpty() ? QByteArray("application/json") : body->contentType);
        // Without a record or a token the request goes out without an Authorization header and the
        // service decides on it.
        if (m_record) {
            if (const auto token = onlineTextMember(*m_record, "token"))
                request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        }
        // A content type marks a photo upload, since the JSON callers leave it empty and get
        // application/json. Uploads are given the longer-running limit of their own,
        // uploadTimeout.
        const bool upload = body && !body->contentType.isEmpty();

        QNetworkReply* reply = body ? m_network->sendCustomRequest(request, method, body->bytes)
                                    : m_network->sendCustomRequest(request, method);
        // The network manager deletes the reply first when the service goes.
        const QPointer<QNetworkReply> watched(reply);
        // Runs on every way out, exceptions included. The disconnect comes first because the
        // readyRead handler writes to locals of this coroutine, which are gone before the event
        // loop deletes the reply.
        const auto release = qScopeGuard([watched] {
            if (watched) {
                watched->disconnect();
                watched->deleteLater();
            }
        });
        m_openReplies.push_back(reply);
        QByteArray received;
        bool tooLarge = false;
        const qint64 cap = m_config.maxReplyBytes;
        // The size is checked as the data arrives, so an endless reply is cut off soon after the
        // cap instead of being collected whole. The abort also raises finished, which ends the
        // wait below.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &received, &tooLarge, cap] {
            received += reply->readAll();
            if (received.size() > cap) {
                tooLarge = true;
                reply->abort();
            }
        });
        // The limit covers the whole exchange, not only silence.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, reply, [reply] { reply->abort(); });
        limit.start(upload ? m_config.uploadTimeout : m_config.requestTimeout);
        // A reply that has already finished will not emit the signal again, so waiting for it then
        // would not end.
        if (!reply->isFinished())
            co_await awaitSignal(reply, &QNetworkReply::finished);
        // The service is checked before the reply and the members: after dispose() neither the
        // network manager nor m_openReplies may be used.
        checkOnlineAlive(alive);
        if (!watched)
            throw std::runtime_error("no answer");
        limit.stop();
        m_openReplies.removeAll(reply);
        if (!tooLarge)
            received += reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        qDebug().noquote() << QStringLiteral("OnlineMenu HTTP ") + QString::fromLatin1(method) + QLatin1Char(' ')
                                  + url.host() + url.path() + QLatin1Char(' ') + QString::number(status);
        // The cap is tested again because the last readAll() can pass it without a readyRead.
        // Status 0 means that no HTTP answer came at all.
        if (tooLarge || received.size() > cap || status == 0)
            throw std::runtime_error("no answer");
        const Json object = onlineParseObject(received);
        if (status >= 200 && status <= 299)
            co_return object;
        throw onlineFailureFor(status, object);
    } catch (const OnlineMenuException&) {
        throw;
    } catch (const OnlineDisposed&) {
        throw;
    } catch (...) {
        throw OnlineMenuException(menuTexts()->onlineMenuStatusWaitingForConnection(), true);
    }
}

QCoro::Task<Json> OnlineMenuService::orderRequest(QString method, QString path, std::optional<Json> body)
{
    std::optional<Body> payload;
    // The empty content type makes request() send the body as application/json under the shorter
    // time limit.
    if (body)
        payload = Body{onlineDump(*body), {}};
    // Order calls do not look at m_busy, so they can run beside a publication. Their failures go
    // to the caller as exceptions and leave the status text alone.
    auto task = request(method.toLatin1(), QStringLiteral("v1/device/") + path, std::move(payload));
    co_return co_await std::move(task);
}

QCoro::Task<std::unique_ptr<QWebSocket>> OnlineMenuService::connectOrderEvents()
{
    auto alive = m_alive;
    QUrl url(base() + QStringLiteral("v1/device/events"));
    if (base().isEmpty() || !url.isValid() || url.host().isEmpty())
        throw std::runtime_error("device API not configured");
    // The address is built from the same base as the requests; only the scheme is changed, since
    // QWebSocket needs wss for an encrypted connection.
    url.setScheme(QStringLiteral("wss"));
    auto socket = std::make_unique<QWebSocket>();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_config.extraCaCertificates.isEmpty())
        ssl.addCaCertificates(m_config.extraCaCertificates);
    socket->setSslConfiguration(ssl);
    QNetworkRequest request(url);
    const QString token = m_record ? onlineTextMember(*m_record, "token").value_or(QString()) : QString();
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QTimer limit;
    limit.setSingleShot(true);
    QWebSocket* raw = socket.get();
    // Aborting takes the socket to the unconnected state, which is what ends the loop below after
    // a time-out.
    QObject::connect(&limit, &QTimer::timeout, raw, [raw] { raw->abort(); });
    limit.start(m_config.socketTimeout);
    raw->open(request);
    // The wait ends with the service too (its context goes on dispose), so no step waits for the limit.
    while (raw->state() != QAbstractSocket::ConnectedState && raw->state() != QAbstractSocket::UnconnectedState) {
        // The state is read again after each signal, because the socket passes through
        // intermediate states such as host lookup before it is connected.
        co_await awaitSignal(raw, &QWebSocket::stateChanged, {.guard = m_context.get()});
        checkOnlineAlive(alive);
    }
    checkOnlineAlive(alive);
    // The single-shot timer tells the two failures apart: still active, the connection failed by
    // itself and the socket's error text applies; no longer active, the limit ran out.
    if (raw->state() != QAbstractSocket::ConnectedState)
        throw std::runtime_error(limit.isActive() ? "event socket: " + raw->errorString().toStdString()
                                                  : std::string("event socket: time-out"));
    limit.stop();
    // The caller owns the socket from here on, and its lifetime no longer depends on this service.
    co_return socket;
}

// --- runner ---

QCoro::Task<OnlineRunOutcome> OnlineMenuService::run(Action action)
{
    // A second action is refused, not queued. The status text stays as it is, so the message of
    // the running action is not overwritten.
    if (m_busy || m_disposed)
        co_return OnlineRunOutcome{OnlineRunOutcome::Kind::refused, {}, {}};
    auto alive = m_alive;
    // Set before the first wait, so whatever the listeners start from notify() already finds the
    // service busy.
    m_busy = true;
    notify();
    OnlineRunOutcome outcome;
    try {
        // The action is a parameter and lives in this coroutine's frame until the end. That keeps
        // the captures of the lambda, such as the catalog in publish(), valid while its task is
        // suspended.
        auto task = action();
        co_await std::move(task);
        checkOnlineAlive(alive);
        // Only a completed action brings the delay back to 5; a failed one leaves the longer delay
        // that schedule() prepared.
        m_retryDelay = 5;
    } catch (const OnlineDisposed&) {
        // Returns without clearing m_busy, because the service and its members may no longer
        // exist.
        co_return OnlineRunOutcome{OnlineRunOutcome::Kind::refused, {}, {}};
    } catch (const OnlineMenuException& e) {
        if (!*alive)
            co_return OnlineRunOutcome{OnlineRunOutcome::Kind::refused, {}, {}};
        m_status = e.message();
        // Both conditions are needed: a refusal would only be refused again, and without a pending
        // publication the timer would have nothing to send.
        if (e.retryable() && m_pending)
            schedule();
        outcome = OnlineRunOutcome{OnlineRunOutcome::Kind::failed, e.message(), e.code()};
    } catch (const std::exception& e) {
        if (!*alive)
            co_return OnlineRunOutcome{OnlineRunOutcome::Kind::refused, {}, {}};
        // No stack trace in C++: the type and the message say where it came from.
        qDebug().noquote() << QStringLiteral("OnlineMenuService failure: ") + onlineTypeName(typeid(e))
                                  + QStringLiteral(": ") + QString::fromUtf8(e.what());
        m_status = menuTexts()->onlineMenuStatusRunFailed();
        outcome = OnlineRunOutcome{OnlineRunOutcome::Kind::failed, m_status, {}};
    } catch (...) {
        if (!*alive)
            co_return OnlineRunOutcome{OnlineRunOutcome::Kind::refused, {}, {}};
        qDebug().noquote() << QStringLiteral("OnlineMenuService failure: unknown");
        m_status = menuTexts()->onlineMenuStatusRunFailed();
        outcome = OnlineRunOutcome{OnlineRunOutcome::Kind::failed, m_status, {}};
    }
    // The flag is cleared before the listeners hear of it, so they see the service idle and can
    // start the next action.
    m_busy = false;
    notify();
    co_return outcome;
}

QCoro::Task<OnlineRunOutcome> OnlineMenuService::retryPending()
{
    Action action = [this]() -> QCoro::Task<> {
        auto alive = m_alive;
        // The publication goes first. If sending fails, the exception skips the refresh and run()
        // arms the next try.
        auto sending = flush();
        co_await std::move(sending);
        checkOnlineAlive(alive);
        auto refreshing = refresh();
        co_await std::move(refreshing);
    };
    auto task = run(std::move(action));
    co_return co_await std::move(task);
}

QCoro::Task<> OnlineMenuService::refresh()
{
    auto alive = m_alive;
    auto task = request("GET", QStringLiteral("v1/device/me"));
    const Json reply = co_await std::move(task);
    checkOnlineAlive(alive);
    const auto store = reply.find("store");
    if (store == reply.end() || !store->is_object()) {
        // An answer without a store means that this device is no longer linked. The store in
        // memory is dropped, the stored record is left alone, and the code reaches the caller
        // through the outcome of run().
        m_store.reset();
        throw OnlineMenuException(menuTexts()->onlineMenuDeviceUnlinked(),
                                  false, QStringLiteral("DEVICE_UNAUTHORIZED"));
    }
    m_store = *store;
}

// --- start and account changes ---

QCoro::Task<> OnlineMenuService::initialize()
{
    auto alive = m_alive;
    try {
        m_directory = QDir(m_config.dataFolder).filePath(QStringLiteral("online-menu"));
        // An empty data folder is refused, since the path would then be relative and depend on the
        // directory the program was started from.
        if (m_config.dataFolder.isEmpty() || !QDir().mkpath(m_directory))
            throw std::runtime_error("online menu folder");
        auto reading = m_records.read();
        const std::optional<QString> text = co_await std::move(reading);
        checkOnlineAlive(alive);
        m_record.reset();
        if (text) {
            const QByteArray bytes = text->toUtf8();
            Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            // A damaged record stops the start with the start-failed status. It is neither deleted
            // nor replaced, so the identity in it is not lost here.
            if (!parsed.is_object())
                throw std::runtime_error("device record is not an object");
            m_record = std::move(parsed);
        }
        const std::optional<CompanyAccountUser> user = m_account.currentUser();
        m_accountRequired = !user;
        // No clean-up is asked for: no timer is armed yet and m_store is reset right below.
        auto dropping = dropForeignRecord(user ? std::optional<QString>(user->uid) : std::nullopt, false);
        co_await std::move(dropping);
        checkOnlineAlive(alive);
        m_store.reset();
        if (m_record) {
            const auto store = m_record->find("store");
            if (store != m_record->end() && !store->is_null()) {
                if (!store->is_object())
                    throw std::runtime_error("device record store is not an object");
                m_store = *store;
            }
        }
        m_status = linked() ? menuTexts()->onlineMenuStatusConnected() : menuTexts()->onlineMenuStatusSignIn();
        // Connected only after the record has been read and checked, so an account change cannot
        // run accountChanged() against a half-loaded state.
        QObject::connect(&m_account, &CompanyAccountPort::changed, m_context.get(),
                         [this] { startOnlineDetached(accountChanged()); });
        // With no user, a record that names an owner was dropped above, so a link that remains has
        // no owner. It is used with its device token alone, without the account.
        if (!user && linked()) {
            m_pending = QFile::exists(pendingFilePath());
            Action action = [this]() -> QCoro::Task<> {
                auto alive = m_alive;
                auto refreshing = refresh();
                co_await std::move(refreshing);
                checkOnlineAlive(alive);
                auto sending = flush();
                co_await std::move(sending);
            };
            // Not waited for, so the start does not hang on the network; run() reports the result
            // through the status and the listeners.
            startOnlineDetached(run(std::move(action)));
        } else if (user) {
            auto opening = openAccount();
            co_await std::move(opening);
            checkOnlineAlive(alive);
            // Comes after the link, because a found publication is only taken up when linked() is
            // true.
            resumeFoundPending();
        }
    } catch (const OnlineDisposed&) {
        co_return;
    } catch (...) {
        if (!*alive)
            co_return;
        m_status = menuTexts()->onlineMenuStatusStartFailed();
    }
    notify();
}

// Forgets a record that belongs to another account. With owner "a", both user "b" and no user at
// all remove it, and an owner that is not a text counts as foreign. A record without an owner is
// kept, so that link() can assign it to the account.
QCoro::Task<> OnlineMenuService::dropForeignRecord(std::optional<QString> uid, bool cleanUp)
{
    auto alive = m_alive;
    if (!m_record)
        co_return;
    const auto owner = m_record->find("ownerUid");
    if (owner == m_record->end() || owner->is_null())
        co_return;
    if (uid && owner->is_string() && onlineQText(*owner) == *uid)
        co_return;
    // Dropped from memory before the wait, so a step that runs in the meantime does not send the
    // old account's token.
    m_record.reset();
    if (cleanUp) {
        cancelRetry();
        m_store.reset();
        m_pending = false;
    }
    auto removing = m_records.remove();
    co_await std::move(removing);
    checkOnlineAlive(alive);
    if (cleanUp)
        notify();
}

QCoro::Task<> OnlineMenuService::accountChanged()
{
    auto alive = m_alive;
    if (m_disposed)
        co_return;
    const std::optional<CompanyAccountUser> user = m_account.currentUser();
    m_accountRequired = !user;
    auto dropping = dropForeignRecord(user ? std::optional<QString>(user->uid) : std::nullopt, true);
    co_await std::move(dropping);
    checkOnlineAlive(alive);
    // A running action is left to finish; run() would refuse the link now anyway.
    if (!m_busy) {
        auto opening = openAccount();
        co_await std::move(opening);
        checkOnlineAlive(alive);
        resumeFoundPending();
    }
}

void OnlineMenuService::resumeFoundPending()
{
    // A publication left by an earlier run is shown and sent like one made now: a retryable failure arms
    // the growing retry, the screens offer retry and discard, and the menu cannot be withdrawn meanwhile.
    if (!m_config.resumeFoundPending || m_disposed || m_pending || !linked() || onlineDeviceId().isEmpty()
        || !QFile::exists(pendingFilePath()))
        return;
    // Set before the retry starts, so the listeners see the pending state at once and a retryable
    // failure finds it set when run() decides on the timer.
    m_pending = true;
    notify();
    startOnlineDetached(retryPending());
}

// --- account link and store profile ---

QCoro::Task<> OnlineMenuService::writeRecord()
{
    if (!m_record)
        co_return;
    // The text is formed before the wait, so changes made to the record while it is being written
    // are not part of this write.
    auto writing = m_records.write(QString::fromStdString(m_record->dump()));
    co_await std::move(writing);
}

QCoro::Task<Json> OnlineMenuService::accountRequest(QString action, Json body)
{
    auto alive = m_alive;
    // The user is noted before the call and compared after it. If account A asked and B is signed
    // in when the reply comes, the reply is thrown away instead of being applied to B.
    const std::optional<CompanyAccountUser> user = m_account.currentUser();
    if (!user)
        throw OnlineMenuException(menuTexts()->onlineMenuSignInToAccount(), false);
    auto tokenTask = m_account.idToken(false);
    const QString idToken = co_await std::move(tokenTask);
    checkOnlineAlive(alive);
    cloud::FunctionResponse response;
    try {
        auto posting = m_functions.post(QStringLiteral("api/") + action, std::move(body), idToken, m_config.maxAccountReplyBytes);
        response = co_await std::move(posting);
    } catch (const cloud::CloudTimeoutError&) {
        // The service is checked before the text is formed and the failure thrown, so a late
        // time-out on a disposed service ends quietly as OnlineDisposed.
        checkOnlineAlive(alive);
        throw OnlineMenuException(menuTexts()->onlineMenuAccountTimedOut(), true);
    } catch (const cloud::CloudNetworkError&) {
        checkOnlineAlive(alive);
        throw OnlineMenuException(menuTexts()->onlineMenuAccountUnreachable(), true);
    }
    checkOnlineAlive(alive);
    Json reply = Json::parse(response.body.constData(), response.body.constData() + response.body.size(), nullptr, false);
    if (!reply.is_object())
        throw std::runtime_error("account reply is not an object");
    const std::optional<CompanyAccountUser> now = m_account.currentUser();
    if (!now || now->uid != user->uid)
        throw OnlineMenuException(menuTexts()->onlineMenuAccountChanged(), false);
    // Any status below 400 counts as success here, so the caller still has to check that the reply
    // holds what it needs, as link() does with the store.
    if (response.status < 400)
        co_return reply;
    const std::optional<QString> status = onlineTextMember(reply, "status");
    // Set on each refusal, in both directions: another refusal than this one also takes back an
    // earlier request for the profile.
    m_profileRequired = status == QStringLiteral("BUSINESS_PROFILE_REQUIRED");
    const auto texts = menuTexts();
    // The text for a status that none of the cases below knows. The status itself still goes out
    // as the error code, so callers can tell such refusals apart.
    QString message = texts->onlineMenuAccountUnavailable();
    if (status == QStringLiteral("store_account_mismatch"))
        message = texts->onlineMenuStoreOfOtherAccount();
    else if (status == QStringLiteral("BUSINESS_PROFILE_REQUIRED"))
        message = texts->onlineMenuCompleteCompanyData();
    else if (status == QStringLiteral("COMMERCIAL_OWNER_ALREADY_LINKED"))
        message = texts->onlineMenuStoreOwnedElsewhere();
    throw OnlineMenuException(message, false, status);
}

QCoro::Task<OnlineRunOutcome> OnlineMenuService::openAccount(std::optional<Json> profile)
{
    Action action = [this, profile]() -> QCoro::Task<> {
        auto linking = link(profile);
        co_await std::move(linking);
    };
    auto task = run(std::move(action));
    co_return co_await std::move(task);
}

QCoro::Task<> OnlineMenuService::link(std::optional<Json> profile)
{
    auto alive = m_alive;
    const std::optional<CompanyAccountUser> user = m_account.currentUser();
    m_accountRequired = !user;
    auto dropping = dropForeignRecord(user ? std::optional<QString>(user->uid) : std::nullopt, true);
    co_await std::move(dropping);
    checkOnlineAlive(alive);
    if (!user) {
        // Being signed out is not an error here: the step ends normally and run() reports success
        // with the sign-in text as the status.
        m_status = menuTexts()->onlineMenuStatusSignIn();
        co_return;
    }
    const QString uid = user->uid;

    // A legacyToken already in the record comes from a link that was started and not completed. It
    // wins, because that attempt also wrote the ownerUid, so the test for a record without owner
    // below would no longer find it.
    std::optional<QString> legacy = m_record ? onlineTextMember(*m_record, "legacyToken") : std::nullopt;
    const bool withoutOwner = m_record && (!m_record->contains("ownerUid") || (*m_record)["ownerUid"].is_null());
    // A linked record without an owner is being moved to the account. For a record with token T
    // and a store, T is sent as legacyToken beside the deviceToken, so that the service can
    // recognise the existing link.
    if (!legacy && withoutOwner && linked())
        legacy = onlineTextMember(*m_record, "token");
    // Must be worked out before the record is created or given its owner below; after that the
    // owner would match and the old store would stay on show.
    const bool reset = !m_record || onlineTextMember(*m_record, "ownerUid") != uid || legacy.has_value();

    if (!m_record) {
        // Another instance (the store page's beside the runtime's) may have made the identity meanwhile.
        auto reading = m_records.read();
        const std::optional<QString> stored = co_await std::move(reading);
        checkOnlineAlive(alive);
        if (stored) {
            const QByteArray bytes = stored->toUtf8();
            Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            const std::optional<QString> owner = onlineTextMember(parsed, "ownerUid");
            // A stored record is taken over only when it has a device id and either no owner or
            // this one; otherwise a new identity is made below.
            if (parsed.is_object() && onlineTextMember(parsed, "deviceId") && (!owner || *owner == uid))
                m_record = std::move(parsed);
        }
    }
    bool made = false;
    if (!m_record) {
        m_record = Json{{"deviceId", newOnlineDeviceId().toStdString()}, {"token", newOnlineDeviceToken().toStdString()}};
        made = true;
    }
    (*m_record)["ownerUid"] = uid.toStdString();
    if (legacy)
        (*m_record)["legacyToken"] = legacy->toStdString();
    if (reset) {
        m_store.reset();
        notify();
    }
    // Written before the service is asked, so if the program ends during the call, the identity
    // the service has just learnt is still on this device.
    auto writing = writeRecord();
    co_await std::move(writing);
    checkOnlineAlive(alive);
    if (made) {
        // Two instances that both made one: the record written last is the one both keep.
        auto reading = m_records.read();
        const std::optional<QString> stored = co_await std::move(reading);
        checkOnlineAlive(alive);
        if (stored) {
            const QByteArray bytes = stored->toUtf8();
            Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            // If the stored id differs from ours, another instance wrote after us, and its record
            // is adopted. A record without an owner is treated as this user's.
            const std::optional<QString> storedId = onlineTextMember(parsed, "deviceId");
            if (parsed.is_object() && storedId && *storedId != onlineDeviceId()
                && onlineTextMember(parsed, "ownerUid").value_or(uid) == uid)
                m_record = std::move(parsed);
        }
    }

    // A profile given by the caller wins over the one in the preferences. With neither, the
    // request goes without one, and a refusal for that reason sets m_profileRequired.
    const std::optional<Json> sent = profile ? profile : localBusinessProfile();
    Json body = Json::object();
    body["deviceId"] = onlineTextMember(*m_record, "deviceId").value_or(QString()).toStdString();
    body["deviceToken"] = onlineTextMember(*m_record, "token").value_or(QString()).toStdString();
    body["deviceName"] = "Mesavo Desktop";
    if (const auto carried = onlineTextMember(*m_record, "legacyToken"))
        body["legacyToken"] = carried->toStdString();
    if (sent)
        body["profile"] = *sent;
    Json reply;
    try {
        // The reply is checked by accountRequest() for a change of account, so a failure here may
        // also mean that the user switched while it was under way.
        auto asking = accountRequest(QStringLiteral("open-cardapio-account"), std::move(body));
        reply = co_await std::move(asking);
    } catch (const OnlineMenuException& failure) {
        // Unanswered (time-out, no connection): the screens offer to link again.
        m_linkRetryOffered = failure.retryable();
        throw;
    }
    checkOnlineAlive(alive);
    m_linkRetryOffered = false;
    // If the account is no longer the one that asked, nothing of the reply is kept and the step
    // ends without an error.
    const std::optional<CompanyAccountUser> now = m_account.currentUser();
    if (!now || now->uid != uid)
        co_return;
    const auto store = reply.find("store");
    if (store == reply.end() || !store->is_object())
        throw std::runtime_error("link reply without a store");
    m_store = *store;
    const auto received = store->find("profile");
    const Json profileValue = received != store->end() ? *received : Json(nullptr);
    saveBusinessProfileLocally(profileValue);
    // Missing and null values have length 0. A value that is not a text is measured by its JSON
    // form, so the number 12345 has length 5.
    const auto length = [&profileValue](const char* key, bool trim) -> qsizetype {
        if (!profileValue.is_object())
            return 0;
        const auto it = profileValue.find(key);
        if (it == profileValue.end() || it->is_null())
            return 0;
        const QString text = it->is_string() ? onlineQText(*it) : QString::fromStdString(it->dump());
        return trim ? text.trimmed().size() : text.size();
    };
    // The phone is measured here in characters, separators included, not in digits as in
    // onlineProfileTextsComplete(): "11 9876-54" is long enough here with its 10 characters but
    // has only 8 digits there.
    m_profileRequired = !profileValue.is_object() || length("name", true) < 2 || length("phone", false) < 10
                        || length("address", true) < 8;
    (*m_record)["store"] = *m_store;
    (*m_record)["ownerUid"] = uid.toStdString();
    // Erased only now that the service has accepted the link. Every failure before this point
    // leaves the old token in the stored record for the next attempt.
    m_record->erase("legacyToken");
    auto writingLinked = writeRecord();
    co_await std::move(writingLinked);
    checkOnlineAlive(alive);
    // The link is already stored, so a failing refresh makes this run fail but does not undo the
    // link on the next start.
    auto refreshing = refresh();
    co_await std::move(refreshing);
    checkOnlineAlive(alive);
    m_status = menuTexts()->onlineMenuStatusLinked();
}

std::optional<Json> OnlineMenuService::localBusinessProfile() const
{
    // A preference that cannot be read counts as empty, which makes the profile incomplete instead
    // of ending the link with an exception.
    const auto text = [this](const char* key) {
        try {
            return m_preferences.getString(QString::fromLatin1(key)).value_or(QString()).trimmed();
        } catch (const std::exception&) {
            return QString();
        }
    };
    const QString name = text("loja_nome");
    const QString phone = text("loja_fone");
    const QString address = text("loja_end1");
    // All three texts or nothing: a partly filled profile is not sent, and the caller gets none.
    if (!onlineProfileTextsComplete(name, phone, address))
        return std::nullopt;
    Json profile{{"name", name.toStdString()}, {"phone", phone.toStdString()}, {"address", address.toStdString()}};
    const auto path = [this](const char* key) -> std::optional<QString> {
        try {
            return m_preferences.getString(QString::fromLatin1(key));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // The images are optional. One that is missing or over its limit is left out and the rest of
    // the profile is still sent.
    if (const auto logo = onlineDataUrl(path("loja_logo_path"), kOnlineLogoLimit))
        profile["logoData"] = logo->toStdString();
    if (const auto cover = onlineDataUrl(path("loja_cover_path"), kOnlineCoverLimit))
        profile["coverImageData"] = cover->toStdString();
    return profile;
}

void OnlineMenuService::saveBusinessProfileLocally(const Json& profile)
{
    if (!profile.is_object())
        return;
    const QString name = onlineTextMember(profile, "name").value_or(QString()).trimmed();
    const QString phone = onlineTextMember(profile, "phone").value_or(QString()).trimmed();
    const QString address = onlineTextMember(profile, "address").value_or(QString()).trimmed();
    // An incomplete profile from the service is ignored as a whole, so it cannot overwrite usable
    // company data on this device with gaps.
    if (!onlineProfileTextsComplete(name, phone, address))
        return;
    m_preferences.setString(QStringLiteral("loja_nome"), name);
    m_preferences.setString(QStringLiteral("loja_fone"), phone);
    m_preferences.setString(QStringLiteral("loja_end1"), address);
    const auto logo = profile.find("logoData");
    // A missing image is passed as null and leaves the stored path as it is; the service's silence
    // does not delete a local logo or cover.
    saveProfileImage(logo != profile.end() ? &*logo : nullptr, QStringLiteral("company-logo"), kOnlineLogoLimit,
                     QStringLiteral("loja_logo_path"));
    const auto cover = profile.find("coverImageData");
    saveProfileImage(cover != profile.end() ? &*cover : nullptr, QStringLiteral("company-cover"), kOnlineCoverLimit,
                     QStringLiteral("loja_cover_path"));
}

void OnlineMenuService::saveProfileImage(const Json* dataUrl, const QString& baseName, qint64 limit, const QString& key)
{
    if (!dataUrl || !dataUrl->is_string())
        return;
    const QString text = onlineQText(*dataUrl);
    if (!text.startsWith(QLatin1String("data:image/")))
        return;
    try {
        // What follows the last comma is the data: "data:image/png;base64,AAAA" gives "AAAA".
        // Decoding stops at the first character outside the alphabet, so a damaged image is
        // refused instead of being saved in part.
        const auto result = QByteArray::fromBase64Encoding(text.mid(text.lastIndexOf(QLatin1Char(',')) + 1).toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return;
        const QByteArray* decoded = &result.decoded;
        if (decoded->size() > limit)
            return;
        const QString extension = text.contains(QLatin1String("image/png")) ? QStringLiteral("png") : QStringLiteral("jpg");
        // Only the two fixed names, in the online menu folder.
        const QString path = QDir(m_directory).filePath(baseName + QLatin1Char('.') + extension);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*decoded) != decoded->size() || !file.commit())
            return;
        // The preference is changed after the commit, so it does not point to a file that was not
        // completely written. The path is absolute and does not depend on the current directory.
        m_preferences.setString(key, QFileInfo(path).absoluteFilePath());
    } catch (const std::exception&) {
        // A profile image that cannot be kept leaves the old one.
    }
}

QCoro::Task<> OnlineMenuService::syncBusinessProfileFromPreferences()
{
    // An incomplete profile ends this without an error or a message. A failure of the link itself
    // is not thrown either; it shows in the status text that run() sets.
    const std::optional<Json> profile = localBusinessProfile();
    if (!profile)
        co_return;
    auto task = openAccount(profile);
    co_await std::move(task);
}

QCoro::Task<> sendStoredBusinessProfile(OnlineServiceConfig config, CompanyAccountPort& account, cloud::SecretStore& secrets,
                                        PreferenceStore& preferences, cloud::FunctionsClient& functions)
{
    // This short-lived instance only delivers the profile. Without this, initialize() could start
    // a retry of a waiting publication that the disposal below would cut off.
    config.resumeFoundPending = false;
    OnlineMenuService service(std::move(config), account, secrets, preferences, functions);
    std::exception_ptr failure;
    try {
        auto starting = service.initialize();
        co_await std::move(starting);
        auto sending = service.syncBusinessProfileFromPreferences();
        co_await std::move(sending);
    } catch (...) {
        // Kept and rethrown after dispose(), so the open requests and the account subscription end
        // first in the failing case as well.
        failure = std::current_exception();
    }
    service.dispose();
    if (failure)
        std::rethrow_exception(failure);
}

// --- publishing ---

QCoro::Task<OnlineRunOutcome> OnlineMenuService::publish(Json catalog, QHash<QString, QString> photoPaths,
                                                         std::optional<Json> initialSetup)
{
    // The arguments are moved into the lambda, which run() keeps until the steps are done, so the
    // caller's catalog may change or go meanwhile.
    Action action = [this, catalog = std::move(catalog), photoPaths = std::move(photoPaths),
                     initialSetup = std::move(initialSetup)]() -> QCoro::Task<> {
        auto steps = publishSteps(catalog, photoPaths, initialSetup);
        co_await std::move(steps);
    };
    auto task = run(std::move(action));
    co_return co_await std::move(task);
}

void OnlineMenuService::clearImages()
{
    QDir images(imageDirectoryPath());
    // Without a device id the path would be a plain "-images" folder that belongs to no device, so
    // nothing is removed then.
    if (!onlineDeviceId().isEmpty() && images.exists())
        images.removeRecursively();
}

QCoro::Task<> OnlineMenuService::publishSteps(Json catalog, QHash<QString, QString> photoPaths, std::optional<Json> initialSetup)
{
    auto alive = m_alive;
    if (!linked())
        throw OnlineMenuException(menuTexts()->onlineMenuActivateFirst(), false);
    // An older publication still waiting is sent first. If that fails, the new one is not written
    // and the older file stays for the retry, so one publication waits at a time.
    auto sending = flush();
    co_await std::move(sending);
    checkOnlineAlive(alive);
    // Fetches the current catalogVersion, which goes into the document as expectedVersion below.
    // After the flush above the earlier value would be out of date.
    auto refreshing = refresh();
    co_await std::move(refreshing);
    checkOnlineAlive(alive);
    // The photos of the older publication have been sent by now, so the folder can be emptied
    // before the new ones are staged in it.
    clearImages();
    m_status = menuTexts()->onlineMenuStatusPreparingPhotos();
    notify();
    const std::string text = catalog.dump();
    // Staging adds "imageHash" to the products, so it works on a copy of the catalog.
    Json copy = Json::parse(text);
    Json images;
    QStringList withoutPhoto;
    try {
        images = stageOnlineImages(copy, photoPaths, imageDirectoryPath(), &withoutPhoto);
    } catch (const OnlineCatalogError& e) {
        throw OnlineMenuException(e.message(), false);
    }
    Json document = Json::object();
    // Made once and saved with the document, so every retry, also after a restart, repeats the
    // same requestId and the service can recognise the publication.
    document["requestId"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const Json* version = onlineStoreMember(m_store, "catalogVersion");
    document["expectedVersion"] = version ? *version : Json(nullptr);
    document["catalog"] = std::move(copy);
    document["images"] = std::move(images);
    if (initialSetup)
        document["initialSetup"] = *initialSetup;
    // Not sent: what the status tells once the copy has gone, also when a retry after a restart sends it.
    if (!withoutPhoto.isEmpty()) {
        Json names = Json::array();
        for (const QString& name : withoutPhoto)
            names.push_back(name.toStdString());
        document["withoutPhoto"] = std::move(names);
    }
    // Written whole or not at all: a crash leaves the older publication or this one.
    QSaveFile file(pendingFilePath());
    const QByteArray bytes = onlineDump(document);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("pending publication not written");
    // Set once the file is in place and before sending, so a lost connection in flush() leads
    // run() to arm the retry.
    m_pending = true;
    auto flushing = flush();
    co_await std::move(flushing);
}

// Sends the saved publication in three steps: ask which photos the service already has, upload the
// others, then send the catalog that refers to them. Everything is read from the file, so it works
// the same right after publishing and after a restart. Without a link or a file it returns at
// once.
QCoro::Task<> OnlineMenuService::flush()
{
    auto alive = m_alive;
    if (!linked() || !QFile::exists(pendingFilePath()))
        co_return;
    m_pending = true;
    QFile file(pendingFilePath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("pending publication unreadable");
    const QByteArray bytes = file.readAll();
    file.close();
    const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!document.is_object())
        throw std::runtime_error("pending publication is not an object");
    const auto imagesIt = document.find("images");
    const Json images = imagesIt != document.end() && !imagesIt->is_null() ? *imagesIt : Json::array();
    if (!images.is_array())
        throw std::runtime_error("pending images are not a list");
    if (!images.empty()) {
        Json asked = Json::array();
        // at() throws when an entry lacks one of the two members; run() then reports a failure
        // that is not retried by the timer.
        for (const Json& entry : images)
            asked.push_back(Json{{"productId", entry.at("productId")}, {"hash", entry.at("hash")}});
        auto resolving = request("POST", QStringLiteral("v1/device/images/resolve"), Body{onlineDump(Json{{"images", asked}}), {}});
        const Json resolved = co_await std::move(resolving);
        checkOnlineAlive(alive);
        QSet<QString> ready;
        if (const auto list = resolved.find("ready"); list != resolved.end() && list->is_array()) {
            for (const Json& held : *list) {
                const auto id = onlineTextMember(held, "productId");
                const auto hash = onlineTextMember(held, "hash");
                // Product and hash together form the key, joined by a line break. The hash alone
                // would not do: when two products share a picture, the service may hold it for one
                // of them and not yet for the other.
                if (id && hash)
                    ready.insert(*id + QLatin1Char('\n') + *hash);
            }
        }
        static const QRegularExpression hashPattern(QStringLiteral("^[a-f0-9]{64}$"));
        const int total = static_cast<int>(images.size());
        for (int i = 0; i < total; ++i) {
            const Json& entry = images.at(static_cast<size_t>(i));
            const QString productId = onlineQText(entry.at("productId"));
            const QString hash = onlineQText(entry.at("hash"));
            if (ready.contains(productId + QLatin1Char('\n') + hash))
                continue;
            // Counts positions in the whole list, skipped photos included. With five photos of
            // which the first two are held already, the first text shown is for photo 3 of 5.
            m_status = menuTexts()->onlineMenuStatusSendingPhoto(i + 1, total);
            notify();
            // The hash was read from a file and is about to become a file name and part of an
            // address, so its form is tested before either use.
            if (!hashPattern.match(hash).hasMatch())
                throw OnlineMenuException(menuTexts()->onlineMenuPhotoUploadInvalid(), false);
            QFile staged(QDir(imageDirectoryPath()).filePath(hash));
            if (!staged.exists() || !staged.open(QIODevice::ReadOnly))
                throw OnlineMenuException(menuTexts()->onlineMenuPhotoMissing(), false);
            const QByteArray photo = staged.readAll();
            staged.close();
            // The staged file may have changed since it was written, perhaps days ago. Content
            // that no longer fits its hash is stopped here, before it goes out under that name.
            if (QString::fromLatin1(QCryptographicHash::hash(photo, QCryptographicHash::Sha256).toHex()) != hash)
                throw OnlineMenuException(menuTexts()->onlineMenuPhotoChanged(), false);
            const QString mime = onlineTextMember(entry, "mime").value_or(QStringLiteral("application/octet-stream"));
            // The id is percent-encoded so that it stays one segment of the path: "a/b" becomes
            // "a%2Fb".
            const QString path = QStringLiteral("v1/device/products/")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(productId)) + QStringLiteral("/images/") + hash;
            auto uploading = request("PUT", path, Body{photo, mime.toLatin1()});
            co_await std::move(uploading);
            checkOnlineAlive(alive);
        }
    }
    // The body is put together member by member, so the local "images" and "withoutPhoto" lists
    // stay on this device.
    Json sync = Json::object();
    sync["requestId"] = document.contains("requestId") ? document["requestId"] : Json(nullptr);
    sync["expectedVersion"] = document.contains("expectedVersion") ? document["expectedVersion"] : Json(nullptr);
    sync["catalog"] = document.contains("catalog") ? document["catalog"] : Json(nullptr);
    if (const auto setup = document.find("initialSetup"); setup != document.end() && !setup->is_null())
        sync["initialSetup"] = *setup;
    auto syncing = request("POST", QStringLiteral("v1/device/sync/catalog"), Body{onlineDump(sync), {}});
    co_await std::move(syncing);
    checkOnlineAlive(alive);
    // Removed only after the service has accepted the catalog. Any failure before this line keeps
    // the file and the staged photos, and the next flush() starts over from them.
    QFile::remove(pendingFilePath());
    m_pending = false;
    clearImages();
    cancelRetry();
    // The publication counts as done from here. If this refresh fails, the run reports it, but
    // m_pending is already false and no retry is armed.
    auto refreshing = refresh();
    co_await std::move(refreshing);
    checkOnlineAlive(alive);
    const Json* version = onlineStoreMember(m_store, "catalogVersion");
    // A number is shown as written in JSON, so 7 gives "7"; a text is shown without its quotes and
    // an absent version as "null".
    const QString versionText = version ? (version->is_string() ? onlineQText(*version) : QString::fromStdString(version->dump()))
                                        : QStringLiteral("null");
    const auto texts = menuTexts();
    m_status = texts->onlineMenuStatusPublished(versionText);
    if (const auto names = document.find("withoutPhoto"); names != document.end() && names->is_array() && !names->empty()) {
        QStringList shown;
        for (const Json& name : *names) {
            if (name.is_string())
                shown.push_back(onlineQText(name));
        }
        if (!shown.isEmpty())
            m_status += QLatin1Char(' ') + texts->onlineMenuStatusPublishedWithoutPhotos(shown.join(QStringLiteral(", ")));
    }
}

QCoro::Task<OnlineRunOutcome> OnlineMenuService::discardPending()
{
    Action action = [this]() -> QCoro::Task<> {
        // Going through run() means that a discard is refused while a send is under way, so the
        // file is not removed under a running flush().
        cancelRetry();
        if (!onlineDeviceId().isEmpty() && QFile::exists(pendingFilePath()))
            QFile::remove(pendingFilePath());
        m_pending = false;
        clearImages();
        m_status = menuTexts()->onlineMenuStatusPendingDiscarded();
        co_return;
    };
    auto task = run(std::move(action));
    co_return co_await std::move(task);
}

QCoro::Task<OnlineRunOutcome> OnlineMenuService::unpublish()
{
    Action action = [this]() -> QCoro::Task<> {
        auto alive = m_alive;
        // Withdrawing the menu while a publication waits would let the next retry publish it
        // again, so the operator has to send or discard it first.
        if (m_pending)
            throw OnlineMenuException(menuTexts()->onlineMenuDiscardBeforeUnpublish(), false);
        auto withdrawing = request("POST", QStringLiteral("v1/device/unpublish"));
        co_await std::move(withdrawing);
        checkOnlineAlive(alive);
        auto refreshing = refresh();
        co_await std::move(refreshing);
        checkOnlineAlive(alive);
        m_status = menuTexts()->onlineMenuStatusUnpublished();
    };
    auto task = run(std::move(action));
    co_return co_await std::move(task);
}

QCoro::Task<bool> OnlineMenuService::changePublicLink(QString slug)
{
    // Manages m_busy by itself instead of using run(), because it has to answer true once the
    // service has accepted the link, even when a later step fails. Every way out with a living
    // service therefore has to clear the flag and notify.
    if (m_busy || m_disposed)
        co_return false;
    auto alive = m_alive;
    m_busy = true;
    notify();
    try {
        if (!linked())
            throw OnlineMenuException(menuTexts()->onlineMenuConnectBeforeLink(), false);
        // Trimmed and lower-cased in the same way as in urlForSlug(), so the address shown
        // beforehand is the one asked for: " My-Shop " becomes "my-shop".
        const QString wanted = slug.trimmed().toLower();
        auto asking = request("POST", QStringLiteral("v1/device/public-link"),
                              Body{onlineDump(Json{{"slug", wanted.toStdString()}}), {}});
        const Json reply = co_await std::move(asking);
        checkOnlineAlive(alive);
        Json store = m_store ? *m_store : Json::object();
        // The service's form of the slug wins over the one asked for, and the new address is shown
        // and saved without waiting for the refresh below.
        store["slug"] = onlineTextMember(reply, "slug").value_or(wanted).toStdString();
        m_store = store;
        (*m_record)["store"] = store;
        auto writing = writeRecord();
        co_await std::move(writing);
        checkOnlineAlive(alive);
        const auto previous = reply.find("previousSlug");
        m_status = previous != reply.end() && !previous->is_null() ? menuTexts()->onlineMenuLinkChanged() : menuTexts()->onlineMenuLinkUnchanged();
    } catch (const OnlineDisposed&) {
        co_return false;
    } catch (const OnlineMenuException& e) {
        if (!*alive)
            co_return false;
        m_status = e.message();
        m_busy = false;
        notify();
        co_return false;
    } catch (...) {
        if (!*alive)
            co_return false;
        m_status = menuTexts()->onlineMenuLinkChangeFailed();
        m_busy = false;
        notify();
        co_return false;
    }
    // From here on the change has been accepted. These steps only bring the store and the record
    // up to date, so their failure does not turn the answer into false.
    try {
        auto refreshing = refresh();
        co_await std::move(refreshing);
        checkOnlineAlive(alive);
        (*m_record)["store"] = *m_store;
        auto writing = writeRecord();
        co_await std::move(writing);
        checkOnlineAlive(alive);
    } catch (const OnlineDisposed&) {
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return true;
        m_status = menuTexts()->onlineMenuLinkChanged();
    }
    m_busy = false;
    notify();
    co_return true;
}

QString OnlineMenuService::urlForSlug(const QString& slug) const { return m_config.publicMenuBaseUrl + slug.trimmed().toLower(); }

std::optional<QString> OnlineMenuService::publicUrl() const
{
    // No address is given before the first setup is done, since there is no menu to open under it
    // yet.
    if (!m_store || setupRequired())
        return std::nullopt;
    return m_config.publicMenuBaseUrl + onlineTextMember(*m_store, "slug").value_or(QString());
}

QCoro::Task<bool> OnlineMenuService::isSlugAvailable(QString slug)
{
    const QString query = QString::fromLatin1(QUrl::toPercentEncoding(slug.trimmed().toLower()));
    auto task = request("GET", QStringLiteral("v1/device/setup/slug-availability?slug=") + query);
    const Json reply = co_await std::move(task);
    const auto available = reply.find("available");
    // Only a true boolean counts as available; a missing or differently typed member is taken as
    // "no". A failed request is thrown to the caller and does not touch the status text.
    co_return available != reply.end() && available->is_boolean() && available->get<bool>();
}

QCoro::Task<Json> OnlineMenuService::validateDeliveryAddress(QString address)
{
    // Runs outside run(), so it works while another action is busy. The reply is returned unread,
    // and failures are for the caller to handle.
    auto task = request("POST", QStringLiteral("v1/device/setup/validate-address"),
                        Body{onlineDump(Json{{"address", address.trimmed().toStdString()}}), {}});
    co_return co_await std::move(task);
}

} // namespace mesavo::online
