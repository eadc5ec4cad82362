/*
 * Signs accounts in over REST, keeps their session and hands out ID tokens. signIn() and signUp()
 * share signInWith(), which fills the tokens, announces the user and then writes the session;
 * restoreSession() brings the user back from the store. idToken() is the only caller of refresh()
 * and lets one run at a time, while other callers wait for refreshSettled. Changes of user go
 * through setUser(), whose generation counter tells refresh() that its answer belongs to a former
 * user.
 */
#include "cloud/cloud_auth.h"

#include "cloud/cloud_http.h"
#include "cloud/secret_store.h"
#include "models/clock.h"

#include <QUrlQuery>
#include <QDebug>
#include "state/signal_wait.h"

#include <nlohmann/json.hpp>

namespace mesavo::cloud {

namespace {

using Json = nlohmann::ordered_json;
// A token this close to its expiry is refreshed first.
constexpr qint64 kTokenMarginMs = 5 * 60 * 1000;
constexpr qint64 kAuthMaxBytes = 256 * 1024;

// A missing key, or a value that is not text, gives an empty string, which the callers treat as
// absent. On JSON that is not an object, find() returns end(), so that gives an empty string too.
QString authJsonText(const Json& json, const char* key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Accepts a number or a text: 3600 and "3600" both give 3600. A missing key or another type falls
// back to an hour. Text that is not a number gives 0, so the token counts as expired at once.
qint64 authExpiresInSeconds(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end())
        return 3600;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toLongLong();
    return 3600;
}

// Bad JSON and valid JSON that is not an object end in the same CloudProtocolError, whose text
// quotes nothing of the body.
Json parseAuthBody(const QByteArray& body)
{
    try {
        Json json = Json::parse(body.constData(), body.constData() + body.size());
        if (!json.is_object())
            throw CloudProtocolError(QStringLiteral("resposta de autenticação inválida"));
        return json;
    } catch (const Json::exception&) {
        throw CloudProtocolError(QStringLiteral("resposta de autenticação inválida"));
    }
}

// Reads both {"error": {"message": ...}} and {"error": "invalid_grant"}; the second is put in
// upper case so that it matches the names refresh() compares with. Any other body, bad JSON
// included, gives an empty string.
QString serverErrorMessage(const QByteArray& body)
{
    try {
        const Json json = Json::parse(body.constData(), body.constData() + body.size());
        const auto error = json.find("error");
        if (error == json.end())
            return {};
        if (error->is_object())
            return authJsonText(*error, "message");
        if (error->is_string()) // the token endpoint answers {"error": "invalid_grant", ...} at times
            return QString::fromStdString(error->get<std::string>()).toUpper();
    } catch (const Json::exception&) {
    }
    return {};
}

// The name before " : " becomes the error's status() and its client code the code():
// "WEAK_PASSWORD : text" gives "WEAK_PASSWORD" and "weak-password".
CloudAuthError authErrorOf(int status, const QByteArray& body)
{
    const QString message = serverErrorMessage(body);
    const QString serverCode = message.section(QStringLiteral(" : "), 0, 0).trimmed();
    const QString code = cloudAuthClientCode(message);
    return CloudAuthError(code, QStringLiteral("autenticação recusada: %1 (%2)").arg(code).arg(status), status, serverCode);
}

} // namespace

QString cloudAuthClientCode(const QString& serverMessage)
{
    static const std::pair<const char*, const char*> kCodes[] = {
        {"EMAIL_EXISTS", "email-already-in-use"},
        {"INVALID_PASSWORD", "wrong-password"},
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
        {"EMAIL_NOT_FOUND", "user-not-found"},
        {"USER_DISABLED", "user-disabled"},
        {"WEAK_PASSWORD", "weak-password"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
        {"INVALID_EMAIL", "invalid-email"},
        {"TOKEN_EXPIRED", "user-token-expired"},
        {"INVALID_REFRESH_TOKEN", "invalid-user-token"},
        {"USER_NOT_FOUND", "user-not-found"},
    };
    // The comparison is exact and case-sensitive. A name that is not in the table, such as
    // INVALID_GRANT, or an empty message gives "internal-error".
    const QString code = serverMessage.section(QStringLiteral(" : "), 0, 0).trimmed();
    for (const auto& [server, client] : kCodes)
        if (code == QLatin1String(server))
            return QString::fromLatin1(client);
    return QStringLiteral("internal-error");
}

// Reading, writing and removing share this one key, so there is one session entry, not one for
// each account.
const SecretKey& CloudAuth::sessionKey()
{
    static const SecretKey key{QStringLiteral("cloud_auth_session"), QStringLiteral("cloud_auth_session")};
    return key;
}

CloudAuth::CloudAuth(const config::CloudServicesConfig& config, CloudHttp& http, SecretStore& secrets, QObject* parent)
    : QObject(parent), m_config(config), m_http(http), m_secrets(secrets)
{
}

void CloudAuth::setUser(std::optional<CloudUser> user)
{
    // The whole user is compared: a new display name under the same uid counts as a change, while
    // signing in again with equal fields neither bumps the generation nor emits. m_user is
    // replaced before the signal, so slots already see the new user.
    const bool changed = user != m_user;
    m_user = std::move(user);
    if (changed) {
        ++m_generation;
        Q_EMIT userChanged();
    }
}

QCoro::Task<void> CloudAuth::restoreSession()
{
    std::optional<QString> stored;
    try {
        stored = co_await m_secrets.read(sessionKey());
    } catch (const std::exception&) {
        qWarning().noquote() << "[CloudAuth] Sessão guardada ilegível";
    }
    if (!stored || stored->isEmpty())
        co_return;
    try {
        const QByteArray bytes = stored->toUtf8();
        const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        CloudUser user{authJsonText(json, "uid"), authJsonText(json, "email"), authJsonText(json, "displayName")};
        const QString refreshToken = authJsonText(json, "refreshToken");
        // Without a uid or a refresh token the stored session is of no use, and the state in
        // memory stays as it was.
        if (user.uid.isEmpty() || refreshToken.isEmpty())
            co_return;
        m_refreshToken = refreshToken;
        // The ID token is not part of the stored session. With it empty, the next idToken() call
        // goes to the server.
        m_idToken.clear();
        m_idTokenExpiresAtMs = 0;
        // Comes after the tokens, because a slot of userChanged may ask for an ID token at once
        // and needs the refresh token in place.
        setUser(std::move(user));
    } catch (const Json::exception&) {
        qWarning().noquote() << "[CloudAuth] Sessão guardada ilegível";
    }
}

QCoro::Task<void> CloudAuth::storeSession()
{
    if (!m_user)
        co_return;
    const Json json{{"uid", m_user->uid.toStdString()},
                    {"email", m_user->email.toStdString()},
                    {"displayName", m_user->displayName.toStdString()},
                    {"refreshToken", m_refreshToken.toStdString()}};
    try {
        co_await m_secrets.write(sessionKey(), QString::fromStdString(json.dump()));
    } catch (const std::exception&) {
        // Signed in for this run only.
        qWarning().noquote() << "[CloudAuth] Sessão não guardada";
    }
}

QCoro::Task<void> CloudAuth::forgetSession()
{
    // Memory is cleared before the store is touched, so the user is signed out at once even when
    // the removal is slow or fails.
    m_refreshToken.clear();
    m_idToken.clear();
    m_idTokenExpiresAtMs = 0;
    setUser(std::nullopt);
    try {
        co_await m_secrets.remove(sessionKey());
    } catch (const std::exception&) {
        qWarning().noquote() << "[CloudAuth] Sessão guardada não removida";
    }
}

// Nothing of the session changes until the answer has a uid and both tokens, so a failed attempt
// leaves the present user signed in.
QCoro::Task<CloudUser> CloudAuth::signInWith(const char* endpoint, QString email, QString password)
{
    if (!m_config.configured())
        throw CloudNotConfiguredError(QStringLiteral("backend não configurado"));
    QUrl url(m_config.authBaseUrl + QLatin1String(endpoint));
    url.setQuery(QUrlQuery{{QStringLiteral("key"), m_config.apiKey}});
    const Json body{{"email", email.toStdString()}, {"password", password.toStdString()}, {"returnSecureToken", true}};
    CloudHttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(body.dump());
    request.maxResponseBytes = kAuthMaxBytes;
    CloudHttpResponse response;
    try {
        response = co_await m_http.send(std::move(request));
    } catch (const CloudNetworkError&) {
        // A timeout lands here as well, since CloudTimeoutError derives from CloudNetworkError.
        throw CloudAuthError(QStringLiteral("network-request-failed"), QStringLiteral("sem conexão com a autenticação"));
    }
    if (response.status != 200)
        throw authErrorOf(response.status, response.body);
    const Json json = parseAuthBody(response.body);
    CloudUser user{authJsonText(json, "localId"), authJsonText(json, "email"), authJsonText(json, "displayName")};
    const QString refreshToken = authJsonText(json, "refreshToken");
    const QString idToken = authJsonText(json, "idToken");
    if (user.uid.isEmpty() || refreshToken.isEmpty() || idToken.isEmpty())
        throw CloudProtocolError(QStringLiteral("resposta de autenticação incompleta"));
    m_refreshToken = refreshToken;
    m_idToken = idToken;
    // The lifetime is in seconds: "3600" puts the expiry 3,600,000 ms ahead, and with the
    // five-minute margin idToken() renews from 3,300,000 ms on.
    m_idTokenExpiresAtMs = Clock::currentEpochMilliseconds() + authExpiresInSeconds(json, "expiresIn") * 1000;
    setUser(user);
    co_await storeSession();
    co_return user;
}

QCoro::Task<CloudUser> CloudAuth::signIn(QString email, QString password)
{
    return signInWith("/accounts:signInWithPassword", std::move(email), std::move(password));
}

QCoro::Task<CloudUser> CloudAuth::signUp(QString email, QString password)
{
    return signInWith("/accounts:signUp", std::move(email), std::move(password));
}

QCoro::Task<void> CloudAuth::signOut() { co_await forgetSession(); }

QCoro::Task<void> CloudAuth::refresh()
{
    // Remembered across the wait, during which the user may sign out or another may sign in.
    const quint64 generation = m_generation;
    QUrl url(m_config.tokenBaseUrl + QLatin1String("/token"));
    url.setQuery(QUrlQuery{{QStringLiteral("key"), m_config.apiKey}});
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    // Encoded by hand because QUrlQuery leaves "+" as it is, and a form decoder reads that as a
    // space; "%2B" arrives intact.
    form.addQueryItem(QStringLiteral("refresh_token"), QString::fromLatin1(QUrl::toPercentEncoding(m_refreshToken)));
    CloudHttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = form.toString(QUrl::FullyEncoded).toUtf8();
    request.maxResponseBytes = kAuthMaxBytes;
    // Counted before sending, so attempts that fail count too.
    ++m_refreshCount;
    CloudHttpResponse response;
    try {
        response = co_await m_http.send(std::move(request));
    } catch (const CloudNetworkError&) {
        // The user stays signed in; the next call tries again.
        throw CloudAuthError(QStringLiteral("network-request-failed"), QStringLiteral("sem conexão com a autenticação"));
    }
    // Tested before the status: a refusal meant for the former user must not sign out the present
    // one, nor may a token of the former user be kept.
    if (generation != m_generation)
        throw CloudAuthError(QStringLiteral("no-current-user"), QStringLiteral("o usuário mudou durante a renovação"));
    if (response.status != 200) {
        CloudAuthError error = authErrorOf(response.status, response.body);
        static const QStringList kSignsOut = {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("INVALID_REFRESH_TOKEN"),
                                              QStringLiteral("USER_NOT_FOUND"), QStringLiteral("USER_DISABLED"),
                                              QStringLiteral("INVALID_GRANT")};
        // Only these refusals mean that the refresh token is finished. Any other failing status,
        // such as a 503, is thrown with the session kept, so a later call can try again.
        if (kSignsOut.contains(error.status())) {
            qWarning().noquote() << "[CloudAuth] Sessão recusada:" << error.status();
            co_await forgetSession();
        }
        throw error;
    }
    const Json json = parseAuthBody(response.body);
    const QString idToken = authJsonText(json, "id_token");
    if (idToken.isEmpty())
        throw CloudProtocolError(QStringLiteral("resposta de renovação incompleta"));
    m_idToken = idToken;
    m_idTokenExpiresAtMs = Clock::currentEpochMilliseconds() + authExpiresInSeconds(json, "expires_in") * 1000;
    const QString refreshToken = authJsonText(json, "refresh_token");
    // The server may replace the refresh token; the store is written only when it did, so an
    // ordinary renewal leaves the store alone.
    if (!refreshToken.isEmpty() && refreshToken != m_refreshToken) {
        m_refreshToken = refreshToken;
        co_await storeSession();
    }
}

QCoro::Task<QString> CloudAuth::idToken(bool forceRefresh)
{
    if (!m_user)
        throw CloudAuthError(QStringLiteral("no-current-user"), QStringLiteral("nenhum usuário conectado"));
    if (!forceRefresh && !m_idToken.isEmpty() && Clock::currentEpochMilliseconds() < m_idTokenExpiresAtMs - kTokenMarginMs)
        co_return QString(m_idToken); // a copy: co_return of a member may move it here
    // A forced call joins a refresh already under way as well, and takes its token or its error.
    if (m_refreshing) {
        // Nothing: this object is gone (the wait is on its own signal).
        if (!co_await awaitSignal(this, &CloudAuth::refreshSettled, {.guard = this}))
            throw WaitAbandoned{};
        if (m_refreshError)
            std::rethrow_exception(m_refreshError);
        co_return QString(m_idToken); // a copy: co_return of a member may move it here
    }
    m_refreshing = true;
    // Cleared so that those waiting on this refresh do not get the error of an earlier one.
    m_refreshError = nullptr;
    try {
        co_await refresh();
    } catch (const WaitAbandoned&) {
        // The HTTP client went away during the wait, and this object may have gone with it, so no
        // member is touched. This handler has to stand before the catch-all, which writes to one.
        throw;
    } catch (...) {
        // Held back instead of thrown here, so that the flag is reset and the waiting callers are
        // woken first.
        m_refreshError = std::current_exception();
    }
    // Reset before the signal, so that a caller woken by it can start a refresh of its own.
    m_refreshing = false;
    // A woken caller may start another refresh, which clears m_refreshError; the local copy keeps
    // this one's outcome.
    const std::exception_ptr error = m_refreshError;
    Q_EMIT refreshSettled();
    if (error)
        std::rethrow_exception(error);
    co_return QString(m_idToken); // a copy: co_return of a member may move it here
}

} // namespace mesavo::cloud
