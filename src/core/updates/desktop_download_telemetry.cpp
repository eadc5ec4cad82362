/*
 * Records the steps of an update as JSON events in the preference store and posts them in the
 * background. An event is appended to the stored queue, which is trimmed to a limit; a flush then
 * posts from the oldest on and removes what the server has answered for. Changes to the queue take
 * a turn on m_chain, so an append and a removal do not overwrite each other, and m_flushing keeps
 * flushes from overlapping. A separate pending-installation note is stored when an installation is
 * marked and checked by opened, which confirms the update once the new version runs.
 */
#include "updates/desktop_download_telemetry.h"

#include "cloud/cloud_http.h"
#include "models/clock.h"
#include "state/store/preference_store.h"
#include "updates/update_version.h"

#include <QDateTime>
#include <QUuid>
#include <QDebug>

namespace mesavo::updates {

namespace {

using Json = nlohmann::ordered_json;
// Seven days in milliseconds, the age limit for both queued events and the pending-installation
// note.
constexpr qint64 kTelemetryKeepMs = qint64(604800) * 1000;

std::optional<qint64> parseTelemetryTime(const QString& text)
{
    // Times are accepted with or without milliseconds. Callers treat an unreadable one as too old.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

QString jsonText(const Json& object, const char* key)
{
    // A missing or null field gives an empty text; a value that is not a string gives its JSON
    // form, so 5 becomes "5".
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

} // namespace

void startUpdateTaskDetached(QCoro::Task<> task, const char* context)
{
    // The task and text are parameters, not captures: parameters live in the coroutine's frame,
    // while captures would die with this temporary lambda at the first suspension. Nobody awaits
    // the result, so errors have to be caught and logged in here.
    [](QCoro::Task<> running, QString what) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            qWarning().noquote() << what << error.what();
        } catch (...) {
            qWarning().noquote() << what << "erro desconhecido";
        }
    }(std::move(task), QString::fromUtf8(context));
}

DesktopDownloadTelemetry::DesktopDownloadTelemetry(UpdateEndpoints endpoints, PreferenceStore& store, Options options)
    : m_endpoints(std::move(endpoints)), m_store(store), m_options(std::move(options)),
      m_http(std::make_unique<cloud::CloudHttp>())
{
    m_http->setSslConfiguration(m_options.network.sslConfiguration());
}

DesktopDownloadTelemetry::~DesktopDownloadTelemetry() = default;

DesktopDownloadTelemetry& DesktopDownloadTelemetry::instance()
{
    // Created on first use and never deleted, so it is not torn down among the other statics at
    // exit. It is enabled only while the environment variable is unset or empty.
    static DesktopDownloadTelemetry* telemetry = [] {
        Options options;
        options.enabled = qEnvironmentVariableIsEmpty(kTestHarnessEnv);
        return new DesktopDownloadTelemetry(UpdateEndpoints::fromProcessConfig(), PreferenceStore::instance(),
                                            std::move(options));
    }();
    return *telemetry;
}

qint64 DesktopDownloadTelemetry::nowMs() const
{
    return m_options.clock ? m_options.clock->epochMicroseconds() / 1000 : Clock::currentEpochMilliseconds();
}

QString DesktopDownloadTelemetry::utcText(qint64 epochMs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString DesktopDownloadTelemetry::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

Json DesktopDownloadTelemetry::readQueue() const
{
    Json kept = Json::array();
    // Bad or expired records are skipped one by one, but a text that cannot be parsed gives an
    // empty queue. Nothing is written here: the stored text keeps the skipped records until the
    // next writeQueue.
    try {
        const auto text = m_store.getString(kDownloadEventsKey);
        if (!text)
            return kept;
        const QByteArray bytes = text->toUtf8();
        const Json stored = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (!stored.is_array())
            return kept;
        const qint64 oldest = nowMs() - kTelemetryKeepMs;
        for (const Json& record : stored) {
            if (!record.is_object())
                continue;
            const auto at = parseTelemetryTime(jsonText(record, "at"));
            if (at && *at > oldest)
                kept.push_back(record);
        }
    } catch (const std::exception&) {
        return Json::array();
    }
    return kept;
}

void DesktopDownloadTelemetry::writeQueue(const Json& records)
{
    m_store.setString(kDownloadEventsKey, QString::fromStdString(records.dump()));
}

void DesktopDownloadTelemetry::startFlushDetached()
{
    startUpdateTaskDetached(flush(), "[UPDATE] Falha ao enviar eventos de download:");
}

QCoro::Task<void> DesktopDownloadTelemetry::event(QString attempt, QString server, QString stage, QString version,
                                                  qint64 bytes, QString error)
{
    if (!m_options.enabled)
        co_return;
    Json record = Json::object();
    record["id"] = newUuid().toStdString();
    record["attempt"] = attempt.toStdString();
    record["source"] = "app_update";
    record["version"] = version.toStdString();
    record["server"] = server.toStdString();
    record["stage"] = stage.toStdString();
    record["bytes"] = bytes;
    record["error"] = error.toStdString();
    // The time is taken before waiting for the turn, so it tells when the event happened, not when
    // it was stored.
    record["at"] = utcText(nowMs()).toStdString();
    auto turnTask = m_chain.acquire();
    // Reading, appending and writing back must be one step against a flush's removal, hence the
    // turn, held until this coroutine ends.
    auto turn = co_await std::move(turnTask);
    try {
        Json records = readQueue();
        records.push_back(std::move(record));
        // New records go at the end, so the oldest are dropped: with a limit of 100, the 101st
        // pushes out the first.
        const auto excess = qsizetype(records.size()) - m_options.maxRecords;
        if (excess > 0)
            records.erase(records.begin(), records.begin() + excess);
        writeQueue(records);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[UPDATE] Falha ao guardar evento de download:" << e.what();
        co_return;
    }
    // Started, not awaited: the flush takes a turn on the same chain while this one is still held,
    // and callers need not wait for the network.
    startFlushDetached();
}

QCoro::Task<void> DesktopDownloadTelemetry::flush()
{
    // Without a telemetry endpoint the events stay queued until age or the record limit drops
    // them.
    if (!m_options.enabled || m_flushing || !m_endpoints.telemetry)
        co_return;
    m_flushing = true;
    // Clears the flag on every way out, exceptions included; a flag left set would stop all later
    // flushes.
    struct FlushingGuard {
        bool& flag;
        ~FlushingGuard() { flag = false; }
    } guard{m_flushing};
    try {
        // Read without a turn, so events can still be added while the posts below wait for the
        // network.
        const Json records = readQueue();
        QSet<QString> delivered;
        const QUrl url = m_endpoints.telemetry->url(kTelemetryPath);
        int sent = 0;
        for (const Json& record : records) {
            // With a limit of 10, ten records are posted and the eleventh ends the pass.
            if (sent++ >= m_options.recordsPerPass)
                break;
            cloud::CloudHttpRequest request;
            request.method = "POST";
            request.url = url;
            request.headers = {{"Content-Type", "application/json"}};
            request.body = QByteArray::fromStdString(record.dump());
            request.timeout = m_options.network.telemetryPostTimeout;
            request.logTag = "[UPDATE]";
            auto sendTask = m_http->send(std::move(request));
            const cloud::CloudHttpResponse response = co_await std::move(sendTask);
            // 202 means accepted and 400 that the request was rejected as bad, which sending it
            // again would not change, so both count as done. Another status ends the pass and
            // keeps this record and those after it for a later flush.
            if (response.status != 202 && response.status != 400)
                break;
            delivered.insert(jsonText(record, "id"));
        }
        auto turnTask = m_chain.acquire();
        auto turn = co_await std::move(turnTask);
        Json remaining = Json::array();
        // The queue is read again under the turn and filtered by id: writing back the earlier copy
        // would lose events added during the posts.
        for (const Json& record : readQueue())
            if (!delivered.contains(jsonText(record, "id")))
                remaining.push_back(record);
        writeQueue(remaining);
    } catch (const std::exception& e) {
        qInfo().noquote() << "[UPDATE] Entrega de eventos interrompida:" << e.what();
    }
}

QCoro::Task<void> DesktopDownloadTelemetry::opened(QString runningVersion)
{
    if (!m_options.enabled)
        co_return;
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] { startFlushDetached(); });
    }
    // A running timer is left alone, so calling this again does not put off the next flush.
    if (!m_timer->isActive())
        m_timer->start(m_options.flushInterval);
    try {
        const auto text = m_store.getString(kPendingInstallKey);
        if (text) {
            const QByteArray bytes = text->toUtf8();
            // Parsing does not throw here: broken text becomes an empty object, which has no time,
            // counts as old and is removed below.
            Json pending = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            if (!pending.is_object())
                pending = Json::object();
            const auto at = parseTelemetryTime(jsonText(pending, "at"));
            const bool young = at && nowMs() - *at < kTelemetryKeepMs;
            // The stored version keeps its build suffix (1.8.0+5) while the running one stops before it, so
            // they are compared as versions, not as texts.
            const QString version = jsonText(pending, "version");
            const UpdateVersion stored = UpdateVersion::parse(version);
            const bool same = stored.isValid() && stored.compareTo(UpdateVersion::parse(runningVersion)) == 0;
            // Three outcomes: the marked version is running and the note is young, so it is
            // confirmed and removed; the note is old, so it is removed without an event; the note
            // is young but another version runs, so it stays for a later start.
            if (same && young) {
                auto confirmTask = event(jsonText(pending, "attempt"), jsonText(pending, "server"),
                                         QStringLiteral("update_confirmed"), runningVersion);
                co_await std::move(confirmTask);
                // Removed only after the event call has finished, so an app closed in between
                // still finds the note at its next start.
                m_store.remove(kPendingInstallKey);
            } else if (!young) {
                m_store.remove(kPendingInstallKey);
            }
        }
    } catch (const std::exception& e) {
        qInfo().noquote() << "[UPDATE] Instalação pendente não lida:" << e.what();
    }
    // Runs whatever became of the note, to send events left from earlier runs.
    startFlushDetached();
}

QCoro::Task<void> DesktopDownloadTelemetry::markInstallation(QString attempt, QString version, QString server)
{
    if (!m_options.enabled)
        co_return;
    try {
        Json pending = Json::object();
        pending["attempt"] = attempt.toStdString();
        pending["version"] = version.toStdString();
        pending["server"] = server.toStdString();
        pending["at"] = utcText(nowMs()).toStdString();
        // The note is stored before the event is awaited, so it is already there if the app closes
        // meanwhile.
        m_store.setString(kPendingInstallKey, QString::fromStdString(pending.dump()));
        auto startedTask = event(attempt, server, QStringLiteral("install_started"), version);
        // This waits for the event to be queued, not for its delivery, which goes on detached.
        co_await std::move(startedTask);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[UPDATE] Falha ao marcar a instalação:" << e.what();
    }
}

QCoro::Task<void> DesktopDownloadTelemetry::clearPending()
{
    if (!m_options.enabled)
        co_return;
    try {
        // Only the note goes; events already queued are still sent.
        m_store.remove(kPendingInstallKey);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[UPDATE] Falha ao limpar a instalação pendente:" << e.what();
    }
}

} // namespace mesavo::updates
