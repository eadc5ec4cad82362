/*
 * Records app usage and waiter activity as counters in cloud documents and sends named events to
 * the analytics service. The counters need a successful initialize and a remote switch, whose
 * value is cached; events depend only on the analytics service being available. Operational
 * counters are gathered for a short time, queued as batches and written one batch at a time.
 * Heartbeats and waiter connections use transactions instead, since they must read whether a
 * device has already been counted that day. Failed cloud writes are logged and not passed on, so
 * callers can await these methods without handling cloud errors.
 */
#include "support/usage/app_analytics.h"

#include "app_info/app_version.h"
#include "cloud/analytics_sink.h"
#include "cloud/cloud_app.h"
#include "cloud/document_store.h"
#include "models/clock.h"
#include "state/store/preference_store.h"
#include "state/signal_wait.h"

#include <QRandomGenerator>
#include <QDebug>

#include <cmath>

namespace mesavo::support {

namespace {

using cloud::CloudMap;
using cloud::CloudValue;

// The stored value identifies this installation in the usage documents. Under a different key the
// next start would find no id and be counted as a new installation.
const QString kInstallIdKey = QStringLiteral("app_usage_installation_id_v1");
// Holds milliseconds since the epoch, written only by a heartbeat that succeeded.
const QString kLastPingKey = QStringLiteral("app_usage_last_ping_at_v1");
const QString kFirstOrderKey = QStringLiteral("waiter_first_order_event_logged_v1");
const QString kSwitchPath = QStringLiteral("support_settings/app_usage_tracking");
// This is a Linux build; the counters name the platform it runs on.
const QString kPlatform = QStringLiteral("linux");
// Five minutes. A change to the remote switch can take that long to be noticed.
constexpr qint64 kSwitchCacheMs = 300 * 1000;
// Counts batches, not single counters; one batch can hold many increments.
constexpr std::size_t kQueueLimit = 64;

// Matched exactly by logWaiterCommand. A new command type is not counted until it is listed here.
const QStringList& waiterCommandTypes()
{
    static const QStringList types = {
        QStringLiteral("create_order"), QStringLiteral("add_item"), QStringLiteral("remove_item"),
        QStringLiteral("update_item_quantity"), QStringLiteral("update_item_note"), QStringLiteral("update_item_served"),
        QStringLiteral("update_item_additions"), QStringLiteral("update_order_adjustments"), QStringLiteral("add_payment"),
        QStringLiteral("clear_payments"), QStringLiteral("remove_payment"), QStringLiteral("set_delivery_settlement_plan"),
        QStringLiteral("close_order")};
    return types;
}

// Increments are added to the stored number by the server, so several devices can write to the
// same daily totals without overwriting each other's counts.
CloudMap incrementsOf(const std::vector<std::pair<QString, qint64>>& counters)
{
    CloudMap map;
    for (const auto& [name, n] : counters)
        map.push_back({name, CloudValue::increment(n)});
    return map;
}

CloudMap oneEach(const QStringList& names)
{
    CloudMap map;
    for (const QString& name : names)
        map.push_back({name, CloudValue::increment(qint64(1))});
    return map;
}

void addTo(std::vector<std::pair<QString, qint64>>& counters, const QStringList& names)
{
    for (const QString& name : names) {
        // Repeated names add up: two calls with "waiter_actions" leave one entry with the value 2,
        // in the position where it first appeared.
        auto it = std::find_if(counters.begin(), counters.end(), [&](const auto& c) { return c.first == name; });
        if (it == counters.end())
            counters.push_back({name, 1});
        else
            ++it->second;
    }
}

// Entries are added without looking for an existing name, so the two maps should have no field in
// common.
void append(CloudMap& to, const CloudMap& from)
{
    for (const auto& entry : from)
        to.push_back(entry);
}

bool isTrue(const std::optional<cloud::CloudDocument>& doc, const QString& field)
{
    if (!doc)
        return false;
    const CloudValue* value = doc->field(field);
    // Only a stored boolean true counts. The number 1, the text "true" and an absent field all
    // read as false, which keeps the tracking switch off unless it is set explicitly.
    return value && value->as<bool>() && *value->as<bool>();
}

} // namespace

AppVersionInfo AppVersionInfo::fromBuild()
{
    return {QString::fromLatin1(app_info::kVersionText), QString::fromLatin1(app_info::kBuildNumber)};
}

AppAnalytics::AppAnalytics(PreferenceStore& store, cloud::CloudApp& cloud, AppVersionInfo version, LocaleSource locale,
                           QObject* parent)
    : QObject(parent), m_store(store), m_cloud(cloud), m_version(std::move(version)), m_locale(std::move(locale))
{
    // The timer runs once per group of counters. addCounters starts it only when it is idle, so
    // steady activity cannot keep pushing the write back beyond two seconds.
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(std::chrono::milliseconds(2000));
    connect(&m_coalesce, &QTimer::timeout, this, [this] { queuePending(); });
}

void AppAnalytics::queuePending()
{
    for (auto& batch : m_pending) {
        // When the queue is full the new batch is dropped and the older ones keep their place;
        // m_dropped counts the losses.
        if (m_queue.size() >= kQueueLimit) {
            ++m_dropped;
            qDebug().noquote() << "[AppAnalytics] Fila de contadores cheia; lote descartado";
            continue;
        }
        m_queue.push_back(std::move(batch));
    }
    // Removes the moved-from shells as well as the dropped batches, so that the next counters
    // begin with fresh batches.
    m_pending.clear();
    startDrain();
}

AppAnalytics::~AppAnalytics() = default;

AppAnalytics& AppAnalytics::instance()
{
    static AppAnalytics analytics(PreferenceStore::instance(), cloud::CloudApp::instance());
    return analytics;
}

// m_cloudReady is set only by initialize, so until that has succeeded counters are discarded and
// not kept for later.
bool AppAnalytics::cloudReady() const { return m_cloudReady && m_cloud.initialized() && m_cloud.configured(); }

QCoro::Task<void> AppAnalytics::initialize()
{
    try {
        co_await m_cloud.ensureInitialized();
        m_cloudReady = true;
        // Kept apart from m_cloudReady: counters can work while the analytics service is
        // unavailable, and then only events are dropped.
        m_analyticsReady = m_cloud.analytics().available();
    } catch (const std::exception& e) {
        m_analyticsReady = false;
        qInfo().noquote() << "[AppAnalytics] Nuvem indisponível:" << e.what();
    }
}

void AppAnalytics::setUsageInstallationId(const QString& id)
{
    // The id becomes a path segment, where a slash would name another document. An unusable id is
    // ignored and the current one stays.
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')))
        return;
    try {
        // Stored first, so that a failed write leaves the id in memory unchanged and both places
        // still agree.
        m_store.setString(kInstallIdKey, trimmed);
        m_installId = trimmed;
    } catch (const std::exception&) {
    }
}

QString AppAnalytics::getOrCreateUsageInstallId()
{
    if (!m_installId.isEmpty())
        return m_installId;
    // Memory comes first, then the store, and a new id is made only when neither has one. A blank
    // stored value counts as none.
    try {
        const QString stored = m_store.getString(kInstallIdKey).value_or(QString()).trimmed();
        if (!stored.isEmpty())
            return m_installId = stored;
    } catch (const std::exception&) {
    }
    // Sixteen random bytes give 32 hexadecimal characters, which contain nothing that could split
    // a path. The device documents also show the first 8 as installIdShort.
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const QString id = QString::fromLatin1(bytes.toHex());
    try {
        m_store.setString(kInstallIdKey, id);
        m_installId = id; // kept only once stored, so that a failed write is tried again
    } catch (const std::exception&) {
    }
    return id;
}

QCoro::Task<void> AppAnalytics::logEvent(QString name, QVariantMap params)
{
    // Events are dropped, not queued, while the service is unavailable. The remote usage switch is
    // not consulted here.
    if (!m_analyticsReady)
        co_return;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        const QVariant& v = it.value();
        const std::string key = it.key().toStdString();
        if (!v.isValid() || v.isNull())
            continue;
        // The type decides the JSON form: true becomes 1, integers and floating values stay
        // numbers, and an empty text leaves its key out. A continue inside the switch moves on to
        // the next parameter.
        switch (v.typeId()) {
        case QMetaType::Bool:
            json[key] = v.toBool() ? 1 : 0;
            break;
        case QMetaType::QString:
            if (v.toString().isEmpty())
                continue;
            json[key] = v.toString().toStdString();
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            json[key] = v.toLongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            json[key] = v.toDouble();
            break;
        default:
            // Other types go through QVariant's text conversion; one without such a conversion is
            // sent as an empty text.
            json[key] = v.toString().toStdString();
        }
    }
    try {
        co_await m_cloud.analytics().logEvent(getOrCreateUsageInstallId(), name, std::move(json));
    } catch (const std::exception&) {
        // Events the service rejects are lost.
    }
}

QCoro::Task<AppAnalytics::TrackingConfig> AppAnalytics::trackingConfig()
{
    // Returned without being cached, so the switch is read as soon as the cloud becomes ready and
    // not only after an expiry.
    if (!cloudReady())
        co_return TrackingConfig{};
    if (m_switch && Clock::currentEpochMilliseconds() < m_switchExpiresAtMs)
        co_return *m_switch;
    // A single read serves all concurrent callers: later ones wait for switchSettled and take the
    // cached result.
    if (m_switchReading) {
        // Nothing: this object is gone.
        if (!co_await awaitSignal(this, &AppAnalytics::switchSettled, {.guard = this}))
            co_return TrackingConfig{};
        co_return m_switch.value_or(TrackingConfig{});
    }
    // Set before the first suspension; otherwise a second caller could start its own read in
    // between.
    m_switchReading = true;
    TrackingConfig config;
    try {
        auto read = m_cloud.documents().get(kSwitchPath);
        const auto doc = co_await std::move(read);
        config.enabled = isTrue(doc, QStringLiteral("enabled"));
        // The interval may be stored as an integer or as a floating number, so both forms are
        // tried.
        const CloudValue* minutes = doc ? doc->field(QStringLiteral("minIntervalMinutes")) : nullptr;
        std::optional<double> number;
        if (minutes && minutes->as<qint64>())
            number = static_cast<double>(*minutes->as<qint64>());
        else if (minutes && minutes->as<double>())
            number = *minutes->as<double>();
        // The value is rounded to whole minutes: 12.5 becomes 13. A missing, non-numeric,
        // infinite, zero or negative value gives 60.
        config.intervalMinutes = number && std::isfinite(*number) && *number > 0 ? static_cast<int>(std::lround(*number)) : 60;
    } catch (const std::exception&) {
        config = TrackingConfig{}; // a failed read counts as off until the cache expires
    }
    // The cache is filled and the reading flag cleared before the signal, because waiters read
    // m_switch as soon as they wake and may call again at once. A failed read is cached too, which
    // keeps a broken connection from being queried for every counter.
    m_switch = config;
    m_switchExpiresAtMs = Clock::currentEpochMilliseconds() + kSwitchCacheMs;
    m_switchReading = false;
    Q_EMIT switchSettled();
    co_return config;
}

// Applies the switch alone; the minimum interval in the configuration concerns only heartbeats.
QCoro::Task<bool> AppAnalytics::gate()
{
    if (!cloudReady())
        co_return false;
    const TrackingConfig config = co_await trackingConfig();
    co_return config.enabled;
}

AppAnalytics::Snapshot AppAnalytics::snapshot()
{
    Snapshot at;
    // Everything that describes the moment is fixed here. A counter gathered just before midnight
    // is therefore written under its own day even if the commit runs after it.
    at.dayKey = Clock::now().dayKey();
    at.installId = getOrCreateUsageInstallId();
    try {
        // The locale source is supplied from outside, so anything it throws is swallowed and the
        // labels stay empty.
        at.labels = m_locale ? m_locale() : AppUsageLocaleLabels{};
    } catch (...) {
    }
    // The language stands for the whole set: if it is empty, country and locale are replaced as
    // well.
    if (at.labels.language.isEmpty())
        at.labels = {QStringLiteral("unknown"), QStringLiteral("unknown"), QStringLiteral("unknown")};
    // Version "1.2" and build "34" are joined to "1.2_34" before sanitizing; the result serves as
    // a map key in the breakdowns.
    at.versionSegment = sanitizeUsagePathSegment(m_version.versionText + QLatin1Char('_') + m_version.buildNumber);
    return at;
}

cloud::CloudMap AppAnalytics::breakdowns(const Snapshot& at, const CloudMap& counters) const
{
    // The same increments are repeated under five groupings. One ping with the language "pt" adds
    // 1 to totals.pings and also to languages.pt.pings, so each grouping adds up on its own.
    return {{QStringLiteral("platforms"), CloudMap{{kPlatform, counters}}},
            {QStringLiteral("versions"), CloudMap{{at.versionSegment, counters}}},
            {QStringLiteral("countries"), CloudMap{{at.labels.country, counters}}},
            {QStringLiteral("languages"), CloudMap{{at.labels.language, counters}}},
            {QStringLiteral("locales"), CloudMap{{at.labels.locale, counters}}}};
}

cloud::CloudMap AppAnalytics::deviceCommon(const Snapshot& at) const
{
    return {{QStringLiteral("platform"), kPlatform},
            {QStringLiteral("country"), at.labels.country},
            {QStringLiteral("language"), at.labels.language},
            {QStringLiteral("locale"), at.labels.locale}};
}

void AppAnalytics::addCounters(const Snapshot& at, const QStringList& daily, const QStringList& device)
{
    // A batch belongs to one complete snapshot. If the day or the language changes within the
    // waiting time, the next counters open a new batch and do not land under the old labels.
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Batch& b) {
        return b.at.dayKey == at.dayKey && b.at.installId == at.installId && b.at.labels == at.labels
            && b.at.versionSegment == at.versionSegment;
    });
    if (it == m_pending.end()) {
        m_pending.push_back(Batch{at, {}, {}});
        // The iterator is taken again because push_back may have moved the elements.
        it = std::prev(m_pending.end());
    }
    addTo(it->daily, daily);
    addTo(it->device, device);
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

void AppAnalytics::startDrain()
{
    // At most one drain runs at a time. Batches queued meanwhile need no second start, since the
    // running loop checks the queue again after each write.
    if (m_draining || m_queue.empty())
        return;
    m_draining = true;
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine
    // frame, while the temporary lambda and its captures end with this statement.
    [](AppAnalytics* self) -> QCoro::Task<void> { co_await self->drain(); }(this);
}

QCoro::Task<void> AppAnalytics::drain()
{
    while (!m_queue.empty()) {
        // Taken out of the queue before the wait, because new batches may be added while this one
        // is being written.
        Batch batch = std::move(m_queue.front());
        m_queue.pop_front();
        co_await landBatch(std::move(batch));
    }
    // Cleared before the signal, so that a receiver adding counters at once can start a new drain.
    m_draining = false;
    Q_EMIT queueDrained();
}

QCoro::Task<void> AppAnalytics::landBatch(Batch batch)
{
    // Refers into the by-value parameter, which lives in the coroutine frame and so stays valid
    // across the commit.
    const Snapshot& at = batch.at;
    std::vector<cloud::DocumentWrite> writes;
    // Either part may be empty. logWaiterConnection queues device counters only, having written
    // the daily ones itself.
    if (!batch.daily.empty()) {
        const CloudMap counters = incrementsOf(batch.daily);
        CloudMap daily{{QStringLiteral("date"), at.dayKey},
                       {QStringLiteral("updated_at"), CloudValue::serverTimestamp()},
                       {QStringLiteral("totals"), counters}};
        append(daily, breakdowns(at, counters));
        writes.push_back(cloud::DocumentWrite::merge(QStringLiteral("app_usage_daily/") + at.dayKey, std::move(daily)));
    }
    if (!batch.device.empty()) {
        const CloudMap counters = incrementsOf(batch.device);
        CloudMap device{{QStringLiteral("installIdShort"), at.installId.left(8)}};
        append(device, deviceCommon(at));
        append(device, CloudMap{{QStringLiteral("version"), at.versionSegment},
                                {QStringLiteral("appVersion"), m_version.versionText},
                                {QStringLiteral("buildNumber"), m_version.buildNumber},
                                {QStringLiteral("lastActiveDate"), at.dayKey},
                                {QStringLiteral("lastSeenAt"), CloudValue::serverTimestamp()},
                                {QStringLiteral("totals"), counters}});
        CloudMap day{{QStringLiteral("date"), at.dayKey}};
        append(day, deviceCommon(at));
        append(day, CloudMap{{QStringLiteral("version"), at.versionSegment},
                             {QStringLiteral("updatedAt"), CloudValue::serverTimestamp()},
                             {QStringLiteral("totals"), counters}});
        // These totals run over the whole life of the installation; the document written next
        // holds the same counters for the single day.
        writes.push_back(cloud::DocumentWrite::merge(QStringLiteral("app_usage_devices/") + at.installId, std::move(device)));
        writes.push_back(cloud::DocumentWrite::merge(
            QStringLiteral("app_usage_devices/%1/daily/%2").arg(at.installId, at.dayKey), std::move(day)));
    }
    // All documents of the batch go into one commit. A failure is logged and the batch is not
    // queued again; drain goes on with the next.
    try {
        auto commit = m_cloud.documents().commit(std::move(writes));
        co_await std::move(commit);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[AppAnalytics] Contadores não gravados:" << e.what();
    }
}

QCoro::Task<void> AppAnalytics::flush()
{
    // Pending counters are queued right away, so the timer has nothing left to do.
    m_coalesce.stop();
    queuePending();
    // The wait is only right while a drain is running. If the queue is already empty, queueDrained
    // has been emitted and waiting would miss it.
    if (m_draining)
        co_await awaitSignal(this, &AppAnalytics::queueDrained, {.guard = this});
}

QCoro::Task<void> AppAnalytics::logAppUsageOperationalMetric(QString metric)
{
    return logAppUsageOperationalMetrics({std::move(metric)});
}

QCoro::Task<void> AppAnalytics::logAppUsageOperationalMetrics(QStringList metrics)
{
    if (metrics.isEmpty())
        co_return;
    // Asked before the snapshot, so nothing is gathered and no installation id is created here
    // while tracking is off.
    if (!(co_await gate()))
        co_return;
    QStringList names;
    for (const QString& metric : std::as_const(metrics)) {
        const QString name = sanitizeUsagePathSegment(metric);
        if (!names.contains(name))
            names.push_back(name); // names that become equal count once
    }
    // The same names go to both the totals of the day and the totals of this installation.
    addCounters(snapshot(), names, names);
}

QCoro::Task<void> AppAnalytics::logAppUsageHeartbeat(bool isWaiter, QString trigger, bool force)
{
    try {
        if (!cloudReady())
            co_return;
        // Reads the full configuration and not just gate(), because the interval is needed below.
        const TrackingConfig config = co_await trackingConfig();
        if (!config.enabled)
            co_return;
        const qint64 nowMs = Clock::currentEpochMilliseconds();
        // A forced heartbeat skips the interval but not the switch checked above.
        if (!force) {
            std::optional<qint64> last;
            try {
                // An unreadable time counts as no earlier ping, so the heartbeat goes ahead.
                last = m_store.getInt(kLastPingKey);
            } catch (const std::exception&) {
            }
            // An interval of 60 minutes is 3600000 ms; a ping 3599999 ms after the last one is
            // skipped. The cast comes before the multiplication so that a large interval does not
            // overflow int.
            if (last && nowMs - *last < static_cast<qint64>(config.intervalMinutes) * 60000)
                co_return;
        }
        // One snapshot supplies all four paths, so they agree on the day even if midnight passes
        // during the transaction.
        const Snapshot at = snapshot();
        const QString dailyPath = QStringLiteral("app_usage_daily/") + at.dayKey;
        const QString dayDevicePath = dailyPath + QStringLiteral("/devices/") + at.installId;
        const QString devicePath = QStringLiteral("app_usage_devices/") + at.installId;
        const QString deviceDayPath = devicePath + QStringLiteral("/daily/") + at.dayKey;
        auto transaction = m_cloud.documents().runTransaction([&](cloud::DocumentTransaction& tx) -> QCoro::Task<void> {
            // Both documents are read before the first write. Newness is judged by a missing
            // document, so these reads must see the state before this heartbeat creates it.
            const auto today = co_await tx.get(dayDevicePath);
            const auto installation = co_await tx.get(devicePath);
            const bool newToday = !today;
            const bool newInstallation = !installation;

            QStringList dailyNames{QStringLiteral("pings")};
            // When the device's document for the day is new, this adds 1 to pings and 1 to
            // active_devices; a later ping finds the document and adds only to pings.
            if (newToday)
                dailyNames << QStringLiteral("active_devices");
            const CloudMap dailyCounters = oneEach(dailyNames);
            CloudMap daily{{QStringLiteral("date"), at.dayKey},
                           {QStringLiteral("updated_at"), CloudValue::serverTimestamp()},
                           {QStringLiteral("totals"), dailyCounters}};
            append(daily, breakdowns(at, dailyCounters));
            tx.merge(dailyPath, std::move(daily));

            CloudMap dayDevice = deviceCommon(at);
            append(dayDevice, CloudMap{{QStringLiteral("appVersion"), m_version.versionText},
                                       {QStringLiteral("buildNumber"), m_version.buildNumber},
                                       {QStringLiteral("lastTrigger"), trigger},
                                       {QStringLiteral("lastSeenAt"), CloudValue::serverTimestamp()},
                                       {QStringLiteral("pingCount"), CloudValue::increment(qint64(1))}});
            append(dayDevice, usageInstallationModeFields(isWaiter));
            // Written only on creation, because a merge on a later ping would replace the first
            // time with the current one.
            if (newToday)
                dayDevice.push_back({QStringLiteral("firstSeenAt"), CloudValue::serverTimestamp()});
            tx.merge(dayDevicePath, std::move(dayDevice));

            // For the installation the once-a-day counter is active_days: five pings that begin
            // with a new day document add 5 to pings and 1 to active_days.
            QStringList deviceNames{QStringLiteral("pings")};
            if (newToday)
                deviceNames << QStringLiteral("active_days");
            CloudMap device{{QStringLiteral("installIdShort"), at.installId.left(8)}};
            append(device, deviceCommon(at));
            append(device, CloudMap{{QStringLiteral("version"), at.versionSegment},
                                    {QStringLiteral("appVersion"), m_version.versionText},
                                    {QStringLiteral("buildNumber"), m_version.buildNumber},
                                    {QStringLiteral("lastActiveDate"), at.dayKey},
                                    {QStringLiteral("lastSeenAt"), CloudValue::serverTimestamp()},
                                    {QStringLiteral("lastTrigger"), trigger}});
            append(device, usageInstallationModeFields(isWaiter));
            // Depends on the installation's own document and not on the day, so the first-seen
            // time survives from day to day.
            if (newInstallation)
                device.push_back({QStringLiteral("firstSeenAt"), CloudValue::serverTimestamp()});
            device.push_back({QStringLiteral("totals"), oneEach(deviceNames)});
            tx.merge(devicePath, std::move(device));

            CloudMap deviceDay{{QStringLiteral("date"), at.dayKey}};
            append(deviceDay, deviceCommon(at));
            append(deviceDay, CloudMap{{QStringLiteral("version"), at.versionSegment},
                                       {QStringLiteral("updatedAt"), CloudValue::serverTimestamp()}});
            append(deviceDay, usageDailyModeFields(isWaiter));
            if (newToday)
                deviceDay.push_back({QStringLiteral("firstSeenAt"), CloudValue::serverTimestamp()});
            deviceDay.push_back({QStringLiteral("totals"), oneEach({QStringLiteral("pings")})});
            tx.merge(deviceDayPath, std::move(deviceDay));
        });
        // A failed transaction throws here and skips the store write below.
        co_await std::move(transaction);
        // Only after success: a failed heartbeat is tried again by the next one.
        m_store.setInt(kLastPingKey, nowMs);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[AppAnalytics] Heartbeat não gravado:" << e.what();
    }
}

QCoro::Task<void> AppAnalytics::logAppUsageMode(bool isWaiter)
{
    // Forced so that the new mode is recorded even shortly after a ping. It also stores the ping
    // time, so the regular interval starts again from here.
    co_await logAppUsageHeartbeat(isWaiter, QStringLiteral("mode_changed"), true);
}

QCoro::Task<bool> AppAnalytics::markWaiterFirstOrderEvent()
{
    try {
        // True is answered once per installation. The flag is stored before the event is sent, so
        // an event that fails is not repeated. If the store itself throws, the answer is true and
        // the event is still attempted.
        if (m_store.getBool(kFirstOrderKey).value_or(false))
            co_return false;
        m_store.setBool(kFirstOrderKey, true);
    } catch (const std::exception&) {
    }
    co_return true;
}

QCoro::Task<void> AppAnalytics::logWaiterCommand(QString type)
{
    if (!waiterCommandTypes().contains(type))
        co_return;
    const bool createsOrder = type == QLatin1String("create_order");
    // The order of the two conditions matters: markWaiterFirstOrderEvent sets its flag when
    // called, so it must not run for other commands.
    if (createsOrder && co_await markWaiterFirstOrderEvent())
        co_await logEvent(QStringLiteral("waiter_first_order_created"));
    // Each listed command adds one action; "create_order" adds one action and one created order.
    QStringList names{QStringLiteral("waiter_actions")};
    if (createsOrder)
        names << QStringLiteral("waiter_orders_created");
    co_await logAppUsageOperationalMetrics(names);
}

QCoro::Task<void> AppAnalytics::logWaiterConnection(std::optional<QString> waiterId)
{
    // Sent ahead of the gate, so the event does not depend on the usage switch.
    co_await logEvent(QStringLiteral("waiter_connected"));
    try {
        if (!(co_await gate()))
            co_return;
        const Snapshot at = snapshot();
        // A missing or blank id leaves this empty; the connection then counts for the host alone.
        std::optional<QString> waiter;
        if (waiterId && !waiterId->trimmed().isEmpty())
            waiter = sanitizeUsagePathSegment(waiterId->trimmed());
        const QString dailyPath = QStringLiteral("app_usage_daily/") + at.dayKey;
        const QString hostPath = dailyPath + QStringLiteral("/devices/") + at.installId;
        // The prefix keeps waiters apart from installations, whose documents are in the same
        // collection.
        const QString waiterPath = waiter ? dailyPath + QStringLiteral("/devices/waiter_") + *waiter : QString();
        // Declared outside the transaction because the device counters below need the result. Each
        // run of the body assigns it anew, so no value from an earlier run remains.
        bool hostNew = false;
        auto transaction = m_cloud.documents().runTransaction([&](cloud::DocumentTransaction& tx) -> QCoro::Task<void> {
            const auto host = co_await tx.get(hostPath);
            // The flag is tested and not the document's existence, since a heartbeat may already
            // have created this same document today.
            hostNew = !isTrue(host, QStringLiteral("waiterHostActive"));
            bool waiterNew = false;
            if (waiter) {
                const auto doc = co_await tx.get(waiterPath);
                waiterNew = !isTrue(doc, QStringLiteral("waiterActive"));
            }
            // Sessions count every connection, while the active counters rise only when the day's
            // flag was not yet set. A second connection by the same waiter adds one session and
            // nothing else.
            QStringList names{QStringLiteral("waiter_connection_sessions")};
            if (hostNew)
                names << QStringLiteral("waiter_host_active_devices");
            if (waiterNew)
                names << QStringLiteral("waiter_active_devices");
            const CloudMap counters = oneEach(names);
            CloudMap daily{{QStringLiteral("date"), at.dayKey},
                           {QStringLiteral("updated_at"), CloudValue::serverTimestamp()},
                           {QStringLiteral("totals"), counters}};
            append(daily, breakdowns(at, counters));
            tx.merge(dailyPath, std::move(daily));
            // Setting the flag in the transaction that counted it keeps the host from being
            // counted twice on one day.
            tx.merge(hostPath, CloudMap{{QStringLiteral("waiterHostActive"), true},
                                        {QStringLiteral("waiterHostLastSeenAt"), CloudValue::serverTimestamp()}});
            if (waiter)
                tx.merge(waiterPath, CloudMap{{QStringLiteral("waiterActive"), true},
                                              {QStringLiteral("waiterLastSeenAt"), CloudValue::serverTimestamp()}});
        });
        co_await std::move(transaction);
        QStringList device{QStringLiteral("waiter_connection_sessions")};
        if (hostNew)
            device << QStringLiteral("waiter_host_active_devices");
        // Reached only after the transaction succeeded. The daily list is empty because those
        // totals are already written; passing the names again would count them twice.
        addCounters(at, {}, device);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[AppAnalytics] Conexão de garçom não gravada:" << e.what();
    }
}

} // namespace mesavo::support
