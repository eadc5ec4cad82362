/*
 * Signs a user in to Google for the backup copy and keeps the resulting account in memory.
 * signInInteractive() gets its tokens through the browser and stores the refresh token;
 * signInSilently() later trades that stored token for a new access token, and freshAccessToken()
 * calls it when the current one is close to its end. Both sign-ins fetch the e-mail before they
 * replace m_account, so an attempt that throws publishes no half-filled account. The secret store
 * is optional: without it the interactive sign-in still works, but nothing can be renewed
 * silently.
 */
#include "backup/cloud/drive_session.h"

#include "cloud/secret_store.h"
#include "cloud/url_launcher.h"
#include "models/catalogue_access.h"
#include "state/signal_wait.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

namespace mesavo::backup::drive {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Names and values are percent-encoded before QUrlQuery sees them, because it leaves a '+' as it
// is and a form decoder reads that as a space: "a+b" goes out as "a%2Bb".
QByteArray formBody(const QList<QPair<QString, QString>>& fields)
{
    QUrlQuery query;
    for (const auto& [name, value] : fields)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query.toString(QUrl::FullyEncoded).toLatin1();
}

bool scopeHoldsDrive(const QString& scope)
{
    return scope.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QString::fromLatin1(kDriveAppDataScope));
}

// A lifetime that is missing or unreadable arrives here as 0 and counts as one hour; 1800 gives
// half an hour from now.
QDateTime expiryIn(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds > 0 ? seconds : 3600);
}

// What the browser flow ended with. Shared with the slots, which may outlive the waiting coroutine's turn.
struct BrowserWait {
    enum class Outcome { pending, granted, cancelled, stateMismatch, failed, timedOut };
    Outcome outcome = Outcome::pending;
    QString detail;
    QVariantMap tokens;
    QTimer done;

    // The first caller decides: several slots can report the same end, and a later report must not
    // overwrite the outcome or its detail.
    void finish(Outcome o, const QString& why = {})
    {
        if (outcome != Outcome::pending)
            return;
        outcome = o;
        detail = why;
        // The zero timer resumes the waiting coroutine from the event loop, once the slot has
        // returned. Resumed inside a signal of the flow, it could destroy the flow while that
        // signal is still being delivered.
        done.start(0);
    }
};

} // namespace

cloud::SecretKey driveRefreshTokenKey()
{
    return cloud::SecretKey{QStringLiteral("gdrive_refresh_token"), QStringLiteral("gdrive_refresh_token")};
}

PkcePair PkcePair::generate()
{
    // 48 bytes are exactly twelve of the 32-bit words the generator writes, and they encode
    // without a remainder, so there is no padding to drop.
    QByteArray raw(48, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data() + raw.size()));
    PkcePair pair;
    pair.verifier = QString::fromLatin1(raw.toBase64(kBase64Url)); // 64 characters of the unreserved set
    pair.challenge = challengeOf(pair.verifier);
    return pair;
}

// The 32-byte digest becomes 43 characters without padding. The server repeats this on the
// verifier, so alphabet and padding must match S256 exactly.
QString PkcePair::challengeOf(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(kBase64Url));
}

// m_http reads the time-out from m_config, not from the parameter, which is already moved from;
// m_config must therefore stay declared before m_http.
DriveSession::DriveSession(config::GoogleDriveConfig config, std::shared_ptr<cloud::SecretStore> secrets,
                           std::shared_ptr<cloud::UrlLauncher> launcher)
    : m_config(std::move(config)), m_secrets(std::move(secrets)), m_launcher(std::move(launcher)),
      m_http(m_config.requestTimeout)
{
}

DriveSession::~DriveSession() = default;

// Throws unless the answer is a 200 with a non-empty e-mail, so both sign-ins can rely on having
// one. The token is taken by value: the coroutine's frame holds it across the await.
QCoro::Task<QString> DriveSession::fetchEmail(QString accessToken)
{
    DriveRequest request;
    request.url = QUrl(m_config.userInfoUrl);
    request.headers = {{"Authorization", "Bearer " + accessToken.toLatin1()}};
    auto sending = m_http.send(std::move(request));
    const DriveResponse response = co_await std::move(sending);
    if (response.status != 200)
        throw DriveError(QStringLiteral("falha ao ler a conta Google (%1)").arg(response.status), response.status);
    const QString email = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("email")).toString();
    if (email.isEmpty())
        throw DriveError(QStringLiteral("a conta Google não informou o e-mail"));
    co_return email;
}

QCoro::Task<std::optional<DriveAccount>> DriveSession::signInSilently()
{
    if (!configured() || !m_secrets)
        co_return std::nullopt;
    std::optional<QString> stored;
    try {
        auto reading = m_secrets->read(driveRefreshTokenKey());
        stored = co_await std::move(reading);
    } catch (const std::exception&) {
        co_return std::nullopt; // an unreadable store is like an empty one: the user signs in again
    }
    if (!stored || stored->isEmpty())
        co_return std::nullopt;
    DriveRequest request;
    request.method = "POST";
    request.url = QUrl(m_config.tokenUrl);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    QList<QPair<QString, QString>> fields{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                          {QStringLiteral("refresh_token"), *stored},
                                          {QStringLiteral("client_id"), m_config.clientId}};
    if (!m_config.clientSecret.isEmpty())
        fields.append({QStringLiteral("client_secret"), m_config.clientSecret});
    request.body = formBody(fields);
    auto sending = m_http.send(std::move(request));
    const DriveResponse response = co_await std::move(sending);
    if (response.status == 400 || response.status == 401) {
        // The grant was revoked or has expired: forget it, the next interactive sign-in makes a new one.
        try {
            auto removing = m_secrets->remove(driveRefreshTokenKey());
            co_await std::move(removing);
        } catch (const std::exception&) {
        }
        m_account.reset();
        co_return std::nullopt;
    }
    // Other statuses, a 503 for example, do not prove the grant dead: the stored token stays for a
    // later attempt.
    if (response.status != 200)
        throw DriveError(QStringLiteral("falha ao renovar o acesso ao Google (%1)").arg(response.status), response.status);
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    DriveAccount account;
    account.accessToken = answer.value(QStringLiteral("access_token")).toString();
    if (account.accessToken.isEmpty())
        throw DriveError(QStringLiteral("resposta de renovação sem acesso"));
    account.expiresAt = expiryIn(answer.value(QStringLiteral("expires_in")).toInteger());
    // A refresh answer names the granted scopes; without the list the grant is the one first given.
    const QJsonValue scope = answer.value(QStringLiteral("scope"));
    account.driveScope = !scope.isString() || scopeHoldsDrive(scope.toString());
    auto emailTask = fetchEmail(account.accessToken);
    account.email = co_await std::move(emailTask);
    m_account = account;
    co_return std::optional<DriveAccount>(m_account); // a copy: co_return moves from members
}

// grant() makes the flow ask for the browser, the callback on the local port brings the code, and
// the flow exchanges it for tokens. The slots below turn whatever ends this into one BrowserWait
// outcome, which the code after the wait reads while the flow is still alive.
QCoro::Task<std::optional<DriveAccount>> DriveSession::signInInteractive()
{
    if (!configured())
        co_return std::nullopt;
    const QUrl authorizeUrl(m_config.authorizeUrl);
    const QUrl tokenUrl(m_config.tokenUrl);
    // The flow contacts these addresses without DriveHttp::send(), so they are checked here,
    // before a port is opened or a browser started.
    if (!config::isAcceptableServiceUrl(authorizeUrl) || !config::isAcceptableServiceUrl(tokenUrl))
        throw DriveError(QStringLiteral("endereço de login do Google recusado (só https)"));

    // Declared before the flow: the flow's slots point at it until the flow is gone.
    auto wait = std::make_shared<BrowserWait>();
    wait->done.setSingleShot(true);
    QNetworkAccessManager& network = m_http.network();
    network.setTransferTimeout(int(m_http.silenceLimit().count()));
    QOAuth2AuthorizationCodeFlow flow(&network);
    auto* handler = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, &flow);
    if (!handler->isListening())
        throw DriveError(QStringLiteral("não foi possível abrir a porta local do login"));
    handler->setCallbackText(catalogue::interfaceLanguage()->backupSignInDonePage());
    flow.setReplyHandler(handler);
    flow.setAuthorizationUrl(authorizeUrl);
    flow.setAccessTokenUrl(tokenUrl);
    flow.setClientIdentifier(m_config.clientId);
    if (!m_config.clientSecret.isEmpty())
        flow.setClientIdentifierSharedKey(m_config.clientSecret);
    flow.setScope(QString::fromLatin1(kDriveScopes));

    // A state of URL-safe characters only: it comes back through the browser's address bar untouched.
    flow.setState(PkcePair::generate().verifier.left(32));
    // A pair of its own, not the one the state was cut from: the state travels in the address and
    // must not give away part of the verifier.
    const PkcePair pkce = PkcePair::generate();
    // Qt 6.4 has no PKCE of its own: the challenge goes with the authorization, the verifier with the code.
    flow.setModifyParametersFunction([pkce](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->insert(QStringLiteral("code_challenge"), pkce.challenge);
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            // Google hands out a refresh token for offline access, and asking for consent makes it
            // do so again for a user who agreed before. Without these two, there could be nothing
            // to store for the silent sign-in.
            parameters->insert(QStringLiteral("access_type"), QStringLiteral("offline"));
            parameters->insert(QStringLiteral("prompt"), QStringLiteral("consent"));
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            // The callback hands the code over still percent-encoded.
            const QString code = parameters->value(QStringLiteral("code")).toString();
            // The map can hold several values under one key, so inserting without removing first
            // would leave two codes in it. A code "4%2Fx" goes back in as "4/x".
            parameters->remove(QStringLiteral("code"));
            parameters->insert(QStringLiteral("code"), QUrl::fromPercentEncoding(code.toLatin1()));
            parameters->insert(QStringLiteral("code_verifier"), pkce.verifier);
        }
    });

    using Outcome = BrowserWait::Outcome;
    // The launch coroutine is detached and can end after this one, so it gets a weak pointer. The
    // other slots hold a raw one: their connections end with the flow, which is destroyed before
    // wait.
    std::weak_ptr<BrowserWait> weak = wait;
    auto launcher = m_launcher;
    QObject::connect(&flow, &QAbstractOAuth::authorizeWithBrowser, &flow, [launcher, weak](const QUrl& url) {
        if (!launcher) {
            if (auto w = weak.lock())
                w->finish(Outcome::failed, QStringLiteral("nenhum navegador disponível"));
            return;
        }
        // Nobody waits for the launch itself: the flow's answer comes through the local port.
        [](std::shared_ptr<cloud::UrlLauncher> opener, QString address, std::weak_ptr<BrowserWait> pending) -> QCoro::Task<> {
            // What the coroutine needs comes in as parameters, which its frame keeps; captures
            // would be gone with the temporary lambda at the end of the statement.
            bool opened = false;
            try {
                auto launching = opener->launch(address);
                opened = co_await std::move(launching);
            } catch (const std::exception&) {
            }
            if (auto w = pending.lock(); w && !opened)
                w->finish(Outcome::failed, QStringLiteral("o navegador não abriu"));
        }(launcher, url.toString(QUrl::FullyEncoded), weak);
    });
    QObject::connect(handler, &QAbstractOAuthReplyHandler::callbackReceived, &flow,
                     [w = wait.get(), &flow](const QVariantMap& values) {
                         const QString error = values.value(QStringLiteral("error")).toString();
                         if (!error.isEmpty())
                             w->finish(error == QLatin1String("access_denied") ? Outcome::cancelled : Outcome::failed, error);
                         else if (values.value(QStringLiteral("state")).toString() != flow.state())
                             w->finish(Outcome::stateMismatch);
                     });
    QObject::connect(handler, &QAbstractOAuthReplyHandler::tokensReceived, &flow,
                     [w = wait.get()](const QVariantMap& tokens) { w->tokens = tokens; });
    QObject::connect(&flow, &QAbstractOAuth2::error, &flow,
                     [w = wait.get()](const QString& error, const QString&, const QUrl&) {
                         w->finish(error == QLatin1String("access_denied") ? Outcome::cancelled : Outcome::failed, error);
                     });
    QObject::connect(&flow, &QAbstractOAuth::granted, &flow, [w = wait.get()] { w->finish(Outcome::granted); });
    // A refused code exchange brings no signal of the flow: watch its answer.
    QObject::connect(&network, &QNetworkAccessManager::finished, &flow, [w = wait.get(), tokenUrl](QNetworkReply* reply) {
        // DriveHttp uses the same manager, so replies from other addresses are left alone.
        if (reply->url().adjusted(QUrl::RemoveQuery) != tokenUrl.adjusted(QUrl::RemoveQuery))
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means that no HTTP answer came at all, as after a lost connection or a
        // time-out.
        if (status >= 400 || status == 0)
            w->finish(Outcome::failed, QStringLiteral("troca do código recusada (%1)").arg(status));
    });
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &flow, [w = wait.get()] { w->finish(Outcome::timedOut); });
    patience.start(m_interactiveWait);

    flow.grant();
    // With no launcher, the outcome is already set inside grant() and the timer is armed; awaiting
    // it still lets that signal unwind. The await is skipped when the timer has already fired,
    // since it would not fire a second time.
    if (wait->outcome == Outcome::pending || wait->done.isActive())
        co_await awaitSignal(&wait->done, &QTimer::timeout);
    handler->close();
    if (wait->outcome != Outcome::granted) {
        // This prefix ties the test to the detail set in the launch coroutine: rewording that text
        // would turn the throw into a plain none.
        if (wait->outcome == Outcome::failed && wait->detail.startsWith(QStringLiteral("o navegador")))
            throw DriveError(wait->detail);
        co_return std::nullopt;
    }

    DriveAccount account;
    account.accessToken = flow.token();
    const QVariantMap& tokens = wait->tokens;
    account.expiresAt = flow.expirationAt().isValid() ? flow.expirationAt().toUTC()
                                                      : expiryIn(tokens.value(QStringLiteral("expires_in")).toLongLong());
    account.driveScope = !tokens.contains(QStringLiteral("scope"))
                         || scopeHoldsDrive(tokens.value(QStringLiteral("scope")).toString());
    const QString refreshToken = flow.refreshToken();
    auto emailTask = fetchEmail(account.accessToken);
    account.email = co_await std::move(emailTask);
    // Written after the e-mail has come back, so a sign-in that throws leaves the store as it was.
    // An empty refresh token does not replace one already kept.
    if (!refreshToken.isEmpty() && m_secrets) {
        try {
            auto writing = m_secrets->write(driveRefreshTokenKey(), refreshToken);
            co_await std::move(writing);
        } catch (const std::exception&) {
            // Kept for this run only; the next run asks again.
        }
    }
    m_account = account;
    co_return std::optional<DriveAccount>(m_account); // a copy: co_return moves from members
}

QCoro::Task<std::optional<QString>> DriveSession::freshAccessToken()
{
    if (!m_account)
        co_return std::nullopt;
    // The 60-second margin keeps a token from running out on its way: one that expires at 12:00:00
    // is renewed from 11:59:00 on.
    if (m_account->expiresAt.isValid() && QDateTime::currentDateTimeUtc().addSecs(60) >= m_account->expiresAt) {
        auto refreshing = signInSilently();
        const auto renewed = co_await std::move(refreshing);
        if (!renewed)
            co_return std::nullopt;
    }
    co_return QString(m_account->accessToken); // a copy: co_return moves from members
}

// The account goes before the first await, so other code sees it gone at once, even while the
// store is still deleting the token.
QCoro::Task<> DriveSession::signOut()
{
    m_account.reset();
    if (!m_secrets)
        co_return;
    try {
        auto removing = m_secrets->remove(driveRefreshTokenKey());
        co_await std::move(removing);
    } catch (const std::exception&) {
    }
}

} // namespace mesavo::backup::drive
