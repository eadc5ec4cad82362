/*
 * Tries the manifest addresses in order and turns the first body that validates into the check's
 * result. A success is written to the preference store and returned; a failure moves on to the
 * next address, and when none is left the last error is recorded and the stored manifest is the
 * answer. What one check stores is thus the last resort of a later one. After dispose has dropped
 * the HTTP client, fetch throws for each address, so a check still completes, from the store.
 */
#include "updates/desktop_update_service.h"

#include "cloud/cloud_errors.h"
#include "cloud/cloud_http.h"
#include "models/clock.h"
#include "state/store/preference_store.h"
#include "updates/desktop_download_telemetry.h"
#include "updates/update_errors.h"
#include "updates/update_version.h"

#include <QDebug>

namespace mesavo::updates {

namespace {

QString failureText(const std::exception& error)
{
    const char* kind = "erro";
    // The timeout is tested before the wider CloudError, so it keeps its own label even where it
    // is a kind of CloudError. A type that is not listed, such as UpdateStateError, stays "erro".
    if (dynamic_cast<const cloud::CloudTimeoutError*>(&error))
        kind = "tempo esgotado";
    else if (dynamic_cast<const cloud::CloudError*>(&error) || dynamic_cast<const UpdateNetworkError*>(&error))
        kind = "rede";
    else if (dynamic_cast<const UpdateHttpError*>(&error))
        kind = "http";
    else if (dynamic_cast<const UpdateFormatError*>(&error))
        kind = "formato";
    else if (dynamic_cast<const PreferenceError*>(&error))
        kind = "armazenamento";
    return QStringLiteral("%1: %2").arg(QLatin1String(kind), QString::fromUtf8(error.what()));
}

} // namespace

DesktopUpdateService::DesktopUpdateService(UpdateEndpoints endpoints, PreferenceStore& store, Options options)
    : m_endpoints(std::move(endpoints)), m_store(store), m_options(std::move(options)),
      m_http(std::make_unique<cloud::CloudHttp>())
{
    m_http->setSslConfiguration(m_options.network.sslConfiguration());
}

// Defined here because the header only forward-declares CloudHttp, and unique_ptr needs the
// complete type to delete it.
DesktopUpdateService::~DesktopUpdateService() = default;

void DesktopUpdateService::dispose() { m_http.reset(); }

qint64 DesktopUpdateService::nowMs() const
{
    // The injected clock counts microseconds: 1500999 becomes 1500 ms, the fraction dropped.
    return m_options.clock ? m_options.clock->epochMicroseconds() / 1000 : Clock::currentEpochMilliseconds();
}

std::optional<DesktopUpdateManifest> DesktopUpdateService::cachedManifest() const
{
    try {
        const auto text = m_store.getString(kUpdateManifestKey);
        if (!text || text->isEmpty())
            return std::nullopt;
        return DesktopUpdateManifest::fromBody(text->toUtf8());
    } catch (const std::exception&) {
        // An unreadable or outdated entry counts as no cache, so it cannot stop a check from
        // reaching the servers.
        return std::nullopt;
    }
}

// The address is taken by value: the coroutine's frame keeps its own copy across the suspension.
QCoro::Task<QByteArray> DesktopUpdateService::fetch(QUrl url)
{
    if (!m_http)
        throw UpdateStateError(QStringLiteral("Serviço de atualização encerrado."));
    cloud::CloudHttpRequest request;
    request.url = url;
    request.timeout = m_options.network.checkTimeout;
    request.maxResponseBytes = m_options.network.maxManifestBytes;
    request.logTag = "[UPDATE]";
    auto sendTask = m_http->send(std::move(request));
    const cloud::CloudHttpResponse response = co_await std::move(sendTask);
    // Only 200 carries a manifest; a 204, for example, throws too and sends check to the next
    // address.
    if (response.status != 200)
        throw UpdateHttpError(QStringLiteral("Servidor de atualizacao respondeu %1.").arg(response.status));
    co_return response.body;
}

QCoro::Task<DesktopUpdateCheckResult> DesktopUpdateService::check()
{
    const QString running = m_options.runningVersion ? m_options.runningVersion() : runningVersion();
    const std::optional<DesktopUpdateManifest> cached = cachedManifest();
    DesktopDownloadTelemetry& telemetry = m_options.telemetry ? *m_options.telemetry : DesktopDownloadTelemetry::instance();

    // Stands as the recorded error when no host is configured, since the loop then never runs.
    QString lastFailure = QStringLiteral("Servidor de atualizacao nao configurado.");
    const QList<QUrl> urls = m_endpoints.manifestUrls();
    for (const QUrl& url : urls) {
        try {
            auto fetchTask = fetch(url);
            const QByteArray body = co_await std::move(fetchTask);
            DesktopUpdateManifest manifest = DesktopUpdateManifest::fromBody(body);
            // An entry equal to the download host is not reported as a fallback, even when both
            // settings name it.
            if (m_endpoints.fallback && m_endpoints.fallback->matches(url) && !m_endpoints.isDownloadHost(url))
                startUpdateTaskDetached(telemetry.event(DesktopDownloadTelemetry::newUuid(), QStringLiteral("firebase"),
                                                        QStringLiteral("fallback"), manifest.version()),
                                        "[UPDATE] Falha ao registrar evento:");
            // The body is stored as received, but only after fromBody accepted it, and in one
            // batch with the removal of the old error. A commit that throws lands in the catch
            // below, and the next address is tried.
            PreferenceBatch batch;
            batch.setInt(kUpdateLastCheckKey, nowMs());
            batch.setString(kUpdateManifestKey, QString::fromUtf8(body));
            batch.remove(kUpdateErrorKey);
            m_store.commit(batch);
            co_return DesktopUpdateCheckResult(running, std::move(manifest));
        } catch (const std::exception& error) {
            lastFailure = failureText(error);
            qInfo().noquote() << "[UPDATE] Verificação falhou em" << url.host() << lastFailure;
        }
    }
    // A store failure here is only logged, so the caller still gets an answer. The manifest key is
    // left alone: a failed check never erases the cache.
    try {
        PreferenceBatch batch;
        batch.setInt(kUpdateLastCheckKey, nowMs());
        batch.setString(kUpdateErrorKey, lastFailure);
        m_store.commit(batch);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[UPDATE] Falha ao registrar a verificação:" << error.what();
    }
    co_return DesktopUpdateCheckResult(running, cached);
}

} // namespace mesavo::updates
