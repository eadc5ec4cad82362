/*
 * Runs one update download as two nested coroutines. download() resets the attempt's state, awaits
 * run(), and turns whatever it throws into one telemetry event and a clean-up before the caller
 * sees the exception. run() does the work in order: reuse of a finished file, request and
 * redirects, streaming, hashing, rename. Its network waits go through waitForReplyCondition().
 * cancel() reaches a suspended run() through m_cancelled and m_reply: the abort ends the wait, and
 * the next throwIfCancelled() raises UpdateCancelled.
 */
#include "updates/desktop_update_download.h"

#include "updates/desktop_download_telemetry.h"
#include "updates/update_errors.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>
#include <QCoroTimer>

namespace mesavo::updates {

namespace {

// 1 << 20 is 1048576 bytes. The same size bounds a hashing read, a network read and the reply's
// own buffer, so memory use does not grow with the release.
constexpr qint64 kDownloadChunkBytes = qint64(1) << 20;

// 300 and 304 are left out: run() then treats them as a final answer other than 200 and fails with
// UpdateHttpError.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Rethrows the stored exception only to sort it by type. What no earlier handler takes, a
// std::bad_alloc for instance, is counted as "network".
QString downloadCategory(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UpdateFormatError&) {
        return QStringLiteral("integrity");
    } catch (const UpdateFileSystemError&) {
        return QStringLiteral("filesystem");
    } catch (const UpdateTimeoutError&) {
        return QStringLiteral("timeout");
    } catch (const UpdateHttpError&) {
        return QStringLiteral("http");
    } catch (...) {
        return QStringLiteral("network");
    }
}

// Waits until the condition holds or the limit passes, woken by the reply's signals. True when it holds.
QCoro::Task<bool> waitForReplyCondition(QNetworkReply* reply, std::chrono::milliseconds limit,
                                        std::function<bool()> holds)
{
    // Data that is already there would not be signalled again, so the condition is tested before
    // anything is connected.
    if (holds())
        co_return true;
    // One timer serves both the time limit and the signals. A signal restarts it with 0 ms, so the
    // coroutine resumes from the event loop and not inside the reply's own signal.
    QTimer wake;
    wake.setSingleShot(true);
    const QDeadlineTimer deadline(limit);
    const auto rouse = [&wake] { wake.start(0); };
    const auto c1 = QObject::connect(reply, &QNetworkReply::readyRead, &wake, rouse);
    const auto c2 = QObject::connect(reply, &QNetworkReply::finished, &wake, rouse);
    const auto c3 = QObject::connect(reply, &QNetworkReply::metaDataChanged, &wake, rouse);
    bool held = false;
    // The condition is tested before the deadline, so data that arrives just as the limit passes
    // still counts.
    while (!(held = holds()) && !deadline.hasExpired()) {
        // An active timer means a signal has already set it to 0 ms; starting it again with the
        // remaining time would delay that wake-up.
        if (!wake.isActive())
            wake.start(std::max<qint64>(1, deadline.remainingTime()));
        co_await wake;
    }
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    co_return held;
}

// A finished reply counts too: one that failed before any answer has no status, and waiting for it
// would use up the whole limit. run() then reads status 0 and reports a network error.
bool hasHeaders(QNetworkReply* reply)
{
    return reply->isFinished() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace

DesktopUpdateDownload::DesktopUpdateDownload(QString targetFolder, UpdateEndpoints endpoints, Options options)
    : m_folder(std::move(targetFolder)), m_endpoints(std::move(endpoints)), m_options(std::move(options)),
      m_attempt(DesktopDownloadTelemetry::newUuid())
{
}

DesktopUpdateDownload::~DesktopUpdateDownload()
{
    if (m_reply)
        m_reply->abort();
}

void DesktopUpdateDownload::cancel()
{
    // An abort and a lost connection both end the reply. The flag tells them apart, which is why
    // run() checks it after a wait before it looks at the reply. download() clears it, so a
    // cancel() between downloads does not affect the next one.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

void DesktopUpdateDownload::throwIfCancelled() const
{
    if (m_cancelled)
        throw UpdateCancelled();
}

QCoro::Task<bool> DesktopUpdateDownload::verify(QString filePath, QString sha256)
{
    // Hashed off the UI thread: a release is tens of megabytes.
    QFuture<QString> digest = QtConcurrent::run([filePath]() -> QString {
        // Runs on a pool thread with its own copy of the path. A file that cannot be opened or
        // read gives an empty text instead of an exception.
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray buffer;
        while (!file.atEnd()) {
            buffer = file.read(kDownloadChunkBytes);
            if (buffer.isEmpty() && file.error() != QFileDevice::NoError)
                return {};
            hash.addData(buffer);
        }
        return QString::fromLatin1(hash.result().toHex());
    });
    const QString actual = co_await digest;
    // Without the empty test, an unreadable file would match an empty expected digest.
    co_return !actual.isEmpty() && actual == sha256;
}

QCoro::Task<QString> DesktopUpdateDownload::download(DesktopUpdateManifest manifest, ProgressCallback onProgress,
                                                     VerifyingCallback onVerifying)
{
    // The refusals up to m_inProgress come before any state is touched: they record no event and
    // leave a running download and its part file alone. Nothing is awaited in between, so two
    // calls on one thread cannot both get past.
    if (m_inProgress)
        throw UpdateStateError(QStringLiteral("Já existe um download em andamento."));
    const QUrl url = manifest.downloadUrl();
    const QString digest = manifest.sha256();
    // The digest goes on to name the file, so its form is checked before a path is built from it.
    if (!allowed(url) || !isSha256Text(digest))
        throw UpdateFormatError(QStringLiteral("Origem ou assinatura de integridade inválida."));
    m_inProgress = true;
    m_cancelled = false;
    m_attempt = DesktopDownloadTelemetry::newUuid();
    m_received = 0;
    const QString target = QDir(m_folder).filePath(targetFileName(digest));
    const QString part = target + QStringLiteral(".part");
    // Taken from the manifest's address, so the events keep this label even when a redirect leads
    // to another host.
    const QString server = m_endpoints.serverLabel(url);
    DesktopDownloadTelemetry& telemetry = m_options.telemetry ? *m_options.telemetry : DesktopDownloadTelemetry::instance();

    // The exception is kept for later because C++ does not allow co_await inside a catch handler,
    // and the events below have to be awaited.
    std::exception_ptr failure;
    QString result;
    try {
        auto runTask = run(manifest, onProgress, onVerifying, target, part, server);
        result = co_await std::move(runTask);
    } catch (...) {
        failure = std::current_exception();
    }
    // On failure this runs after the event, so m_inProgress keeps a second download() out until
    // then. After a success the part file has already been renamed or was never made, and there is
    // nothing to remove.
    const auto cleanUp = [this, &part] {
        if (m_reply)
            m_reply->abort();
        m_reply.clear();
        m_network.reset();
        m_inProgress = false;
        if (QFile::exists(part))
            QFile::remove(part);
    };
    if (!failure) {
        cleanUp();
        co_return result;
    }
    // A cancel can surface as another error raised on the way out, so either the flag or the
    // exception's type is enough to report "cancelled" instead of "failed".
    bool cancelled = m_cancelled;
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateCancelled&) {
        cancelled = true;
    } catch (...) {
    }
    if (cancelled) {
        auto eventTask = telemetry.event(m_attempt, server, QStringLiteral("cancelled"), manifest.version(), m_received);
        co_await std::move(eventTask);
        cleanUp();
        throw UpdateCancelled();
    }
    auto eventTask = telemetry.event(m_attempt, server, QStringLiteral("failed"), manifest.version(), m_received,
                                     downloadCategory(failure));
    co_await std::move(eventTask);
    cleanUp();
    std::rethrow_exception(failure);
}

// The reference parameters point into download()'s frame and are not copied by the coroutine. They
// stay valid because download() awaits this task to its end.
QCoro::Task<QString> DesktopUpdateDownload::run(const DesktopUpdateManifest& manifest, const ProgressCallback& onProgress,
                                                const VerifyingCallback& onVerifying, const QString& target,
                                                const QString& part, const QString& server)
{
    DesktopDownloadTelemetry& telemetry = m_options.telemetry ? *m_options.telemetry : DesktopDownloadTelemetry::instance();
    const QString digest = manifest.sha256();
    if (!QDir().mkpath(m_folder))
        throw UpdateFileSystemError(QStringLiteral("Não foi possível criar a pasta de atualizações."));

    // The name alone proves nothing about the content, so the file is hashed again. A match ends
    // the attempt without a request and with 0 bytes received; a mismatch deletes the file and
    // goes on to a fresh download.
    if (QFile::exists(target)) {
        if (onVerifying)
            onVerifying();
        auto verifyTask = verify(target, digest);
        if (co_await std::move(verifyTask)) {
            throwIfCancelled();
            auto eventTask = telemetry.event(m_attempt, QStringLiteral("local"), QStringLiteral("cache_reused"),
                                             manifest.version(), m_received);
            co_await std::move(eventTask);
            co_return target;
        }
        if (!QFile::remove(target))
            throw UpdateFileSystemError(QStringLiteral("Não foi possível apagar o arquivo danificado."));
    }
    throwIfCancelled();

    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    {
        auto eventTask = telemetry.event(m_attempt, server, QStringLiteral("started"), manifest.version(), m_received);
        co_await std::move(eventTask);
    }
    throwIfCancelled();

    QUrl address = manifest.downloadUrl();
    // Only the first address is marked. Removing the old value first keeps the parameter single:
    // "?source=site&v=2" becomes "?v=2&source=app_update".
    if (m_endpoints.isDownloadHost(address)) {
        QUrlQuery query(address);
        query.removeAllQueryItems(QStringLiteral("source"));
        query.addQueryItem(QStringLiteral("source"), QStringLiteral("app_update"));
        address.setQuery(query);
    }
    const QSslConfiguration ssl = m_options.network.sslConfiguration();
    const auto& limits = m_options.network;
    // Signals are cut before the abort so that it notifies nobody, and deletion is left to the
    // event loop. This also runs when a new hop replaces the reply and when an exception leaves
    // the function.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nullptr, [](QNetworkReply* r) {
        r->disconnect();
        r->abort();
        r->deleteLater();
    });
    // Hop 0 is the manifest's address. Redirects answered at hops 0 to 4 are followed, and one at
    // hop 5 is refused, so there are at most six requests. The check at the top covers each new
    // address before it is requested.
    for (int hop = 0;; ++hop) {
        if (!allowed(address))
            throw UpdateFormatError(QStringLiteral("Redirecionamento não autorizado."));
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setSslConfiguration(ssl);
        reply.reset(m_network->get(request));
        // With a full buffer Qt stops reading from the socket, so a slow disk holds the server
        // back instead of filling memory.
        reply->setReadBufferSize(kDownloadChunkBytes);
        m_reply = reply.get();
        QNetworkReply* current = reply.get();
        auto headersTask = waitForReplyCondition(current, limits.headerTimeout, [current] { return hasHeaders(current); });
        const bool headers = co_await std::move(headersTask);
        throwIfCancelled();
        if (!headers)
            throw UpdateTimeoutError(QStringLiteral("Tempo esgotado aguardando o servidor."));
        const int status = current->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A missing status attribute converts to 0: the reply finished without an HTTP answer, as
        // with a refused connection.
        if (status == 0)
            throw UpdateNetworkError(QStringLiteral("Sem conexão com o servidor (%1).").arg(int(current->error())));
        if (!isRedirectStatus(status))
            break;
        const QByteArray location = current->rawHeader("Location");
        // A redirect's body is of no use: the reply is dropped (the next hop opens its own exchange) rather
        // than read to its end, which a manual redirect does not always report.
        current->readAll();
        if (location.isEmpty() || hop == 5)
            throw UpdateFormatError(QStringLiteral("Redirecionamento inválido."));
        // A relative Location is completed from the current address: "/b.zip" keeps scheme and
        // host, "//other/b.zip" only the scheme.
        address = address.resolved(QUrl::fromEncoded(location));
    }

    QNetworkReply* current = reply.get();
    const int status = current->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw UpdateHttpError(QStringLiteral("Não foi possível baixar a atualização."));
    // Stays empty when the length is missing or negative. The progress callback then gets no
    // total, and the configured maximum serves as the cap.
    std::optional<qint64> total;
    const QVariant length = current->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() >= 0)
        total = length.toLongLong();
    if (onProgress)
        onProgress(0, total);
    const qint64 cap = total ? *total : limits.maxUnannouncedBytes;

    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateFileSystemError(QStringLiteral("Não foi possível gravar o arquivo: %1").arg(file.errorString()));
    for (;;) {
        // The limit starts anew for each chunk: it bounds the silence between two arrivals, not
        // the whole download.
        auto chunkTask = waitForReplyCondition(current, limits.chunkTimeout,
                                               [current] { return current->bytesAvailable() > 0 || current->isFinished(); });
        const bool arrived = co_await std::move(chunkTask);
        throwIfCancelled();
        if (!arrived)
            throw UpdateTimeoutError(QStringLiteral("Tempo esgotado durante o download."));
        // A finished reply may still hold unread bytes, so the loop ends only when it is drained
        // as well.
        if (current->bytesAvailable() <= 0 && current->isFinished())
            break;
        const QByteArray chunk = current->read(kDownloadChunkBytes);
        // Past the announced length, or past the cap without one: stop before the disk fills.
        if (m_received + chunk.size() > cap) {
            // With 1000 bytes announced and 900 received, a chunk of 100 passes and one of 101
            // stops here, before it is written.
            current->abort();
            throw UpdateHttpError(QStringLiteral("Download incompleto."));
        }
        if (file.write(chunk) != chunk.size())
            throw UpdateFileSystemError(QStringLiteral("Não foi possível gravar o arquivo: %1").arg(file.errorString()));
        m_received += chunk.size();
        if (onProgress)
            onProgress(m_received, total);
    }
    // QFile buffers its writes, so a full disk may show only now.
    if (!file.flush())
        throw UpdateFileSystemError(QStringLiteral("Não foi possível gravar o arquivo: %1").arg(file.errorString()));
    file.close();
    throwIfCancelled();
    // A broken transfer that fell short of a known length is left to the next check: 3000 of 5000
    // bytes is reported as incomplete. This one covers an error with an unknown length or with the
    // full length received.
    if (current->error() != QNetworkReply::NoError && !(total && m_received != *total))
        throw UpdateNetworkError(QStringLiteral("Conexão interrompida (%1).").arg(int(current->error())));
    if (m_received == 0 || (total && *total != m_received))
        throw UpdateHttpError(QStringLiteral("Download incompleto."));

    if (onVerifying)
        onVerifying();
    auto verifyTask = verify(part, digest);
    const bool matches = co_await std::move(verifyTask);
    if (!matches)
        throw UpdateFormatError(QStringLiteral("Arquivo inválido. Baixe a atualização novamente."));
    // The last point where a cancel counts. Once the file is renamed, a cancel() during the final
    // event no longer changes the result.
    throwIfCancelled();
    // QFile::rename() does not overwrite, so a file that has appeared under this name during the
    // download must go first.
    if (QFile::exists(target) && !QFile::remove(target))
        throw UpdateFileSystemError(QStringLiteral("Não foi possível substituir o arquivo anterior."));
    if (!QFile::rename(part, target))
        throw UpdateFileSystemError(QStringLiteral("Não foi possível mover o arquivo baixado."));
    auto eventTask = telemetry.event(m_attempt, server, QStringLiteral("verified"), manifest.version(), m_received);
    co_await std::move(eventTask);
    co_return target;
}

} // namespace mesavo::updates
