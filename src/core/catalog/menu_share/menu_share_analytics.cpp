/*
 * Records menu sharing twice: events and usage metrics go to the analytics port, counters and
 * last-used values to the preference store. The log methods write the keys that
 * supportTicketInsightSnapshot later reads back as JSON, so both sides must agree on each key and
 * its value type. A successful share clears the stored error, while a failed one sets it and
 * leaves the counters alone.
 */
#include "catalog/menu_share/menu_share_analytics.h"

#include "analytics/app_analytics_port.h"
#include "models/clock.h"
#include "state/store/preference_store.h"

namespace mesavo::catalog {

namespace {

// The format's storage text is part of the metric name, so changing that text also renames the
// metric.
QString formatMetric(MenuShareFormat format)
{
    return QStringLiteral("menu_share_") + toStorage(format) + QStringLiteral("_generated");
}

} // namespace

// A missing key or a read that throws counts as 0, so the next increment stores 1 instead of
// failing the log call.
qint64 MenuShareAnalytics::readCount(const QString& key) const
{
    try {
        return m_store.getInt(key).value_or(0);
    } catch (const std::exception&) {
        return 0;
    }
}

void MenuShareAnalytics::logOpened()
{
    m_analytics.logEvent(QStringLiteral("menu_share_opened"));
    m_analytics.logAppUsageOperationalMetric(QStringLiteral("menu_share_opened"));
    m_store.setInt(kOpenedCount, readCount(kOpenedCount) + 1);
}

void MenuShareAnalytics::logGenerated(const MenuShareData& data, const MenuShareOptions& options, int pageCount)
{
    // Additions are reported only when they were switched on and the menu has some; the event and
    // the metric below share this value.
    const bool withAdditions = options.showAdditions && data.hasAdditions;
    m_analytics.logEvent(QStringLiteral("menu_share_generated"),
                         {{QStringLiteral("format"), toStorage(options.format)},
                          {QStringLiteral("pages_count"), pageCount},
                          {QStringLiteral("products_count"), data.productsCount},
                          {QStringLiteral("categories_count"), data.blockCount},
                          {QStringLiteral("show_photos"), options.showPhotos},
                          {QStringLiteral("show_cta"), options.showCta},
                          {QStringLiteral("show_logo"), options.showLogo},
                          {QStringLiteral("show_additions"), withAdditions},
                          {QStringLiteral("has_pizza"), data.hasPizza}});
    // The first two names are sent for each share and the rest depend on the options: one with
    // photos and pizza but no other extras sends four.
    QStringList metrics{QStringLiteral("menu_share_generated"), formatMetric(options.format)};
    if (options.showPhotos)
        metrics.append(QStringLiteral("menu_share_with_photos"));
    if (options.showCta)
        metrics.append(QStringLiteral("menu_share_with_cta"));
    if (options.showLogo)
        metrics.append(QStringLiteral("menu_share_with_logo"));
    if (withAdditions)
        metrics.append(QStringLiteral("menu_share_with_additions"));
    if (data.hasPizza)
        metrics.append(QStringLiteral("menu_share_with_pizza"));
    m_analytics.logAppUsageOperationalMetrics(metrics);

    // The values of one share are gathered and committed together. Removing the last error makes a
    // later snapshot leave that field out.
    PreferenceBatch batch;
    batch.setInt(kGeneratedCount, readCount(kGeneratedCount) + 1);
    batch.setString(kLastFormat, toStorage(options.format));
    batch.setString(kLastUsedAt, Clock::now().toIsoString());
    batch.setInt(kLastPages, pageCount);
    batch.setInt(kLastProducts, data.productsCount);
    batch.setBool(kUsedPhotos, options.showPhotos);
    batch.setBool(kUsedCta, options.showCta);
    batch.setBool(kUsedLogo, options.showLogo);
    batch.remove(kLastError);
    m_store.commit(batch);
}

void MenuShareAnalytics::logFailed(const QString& failure, const MenuShareOptions& options)
{
    // The event carries just the format; the failure text goes to the local store alone.
    m_analytics.logEvent(QStringLiteral("menu_share_failed"), {{QStringLiteral("format"), toStorage(options.format)}});
    m_analytics.logAppUsageOperationalMetric(QStringLiteral("menu_share_failed"));
    // Pages, products and the used flags are not touched, so after a failure they still describe
    // the last successful share.
    PreferenceBatch batch;
    batch.setString(kLastFormat, toStorage(options.format));
    batch.setString(kLastUsedAt, Clock::now().toIsoString());
    batch.setString(kLastError, truncate(failure));
    m_store.commit(batch);
}

QString MenuShareAnalytics::truncate(const QString& text)
{
    // Trimming comes first so that outer spaces don't use up the limit: 10 spaces followed by 175
    // letters keep all the letters. The size is in UTF-16 units.
    const QString trimmed = text.trimmed();
    return trimmed.size() > 180 ? trimmed.left(180) : trimmed;
}

std::optional<Json> MenuShareAnalytics::supportTicketInsightSnapshot(const PreferenceStore& store)
{
    // Each reader catches its own exceptions, so one unreadable value costs its own field and not
    // the whole snapshot. This one keeps "no value" apart from 0, which the page and product
    // counts need.
    const auto readInt = [&store](const QString& key) -> std::optional<qint64> {
        try {
            return store.getInt(key);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const auto readText = [&store](const QString& key) {
        try {
            return store.getString(key).value_or(QString());
        } catch (const std::exception&) {
            return QString();
        }
    };
    const auto readFlag = [&store](const QString& key) {
        try {
            return store.getBool(key).value_or(false);
        } catch (const std::exception&) {
            return false;
        }
    };
    const qint64 opened = readInt(kOpenedCount).value_or(0);
    const qint64 generated = readInt(kGeneratedCount).value_or(0);
    const QString lastFormat = readText(kLastFormat);
    const QString lastUsedAt = readText(kLastUsedAt);
    const QString lastError = readText(kLastError);
    // A failure alone is enough for a snapshot: with both counters at 0, a stored format or error
    // still gets past this check. The last-used time is not consulted.
    if (opened < 1 && generated < 1 && lastFormat.isEmpty() && lastError.isEmpty())
        return std::nullopt;
    // An absent number is written as null, whereas an empty text leaves its key out altogether.
    const auto intOrNull = [](const std::optional<qint64>& value) { return value ? Json(*value) : Json(nullptr); };
    Json snapshot = Json::object();
    snapshot["openedCount"] = opened;
    snapshot["generatedCount"] = generated;
    if (!lastFormat.isEmpty())
        snapshot["lastFormat"] = lastFormat.toStdString();
    if (!lastUsedAt.isEmpty())
        snapshot["lastUsedAt"] = lastUsedAt.toStdString();
    snapshot["lastPagesCount"] = intOrNull(readInt(kLastPages));
    snapshot["lastProductsCount"] = intOrNull(readInt(kLastProducts));
    snapshot["usedPhotos"] = readFlag(kUsedPhotos);
    snapshot["usedCta"] = readFlag(kUsedCta);
    snapshot["usedLogo"] = readFlag(kUsedLogo);
    // Cut again on reading, so the limit holds whatever length is stored.
    if (!lastError.isEmpty())
        snapshot["lastError"] = lastError.left(180).toStdString();
    return snapshot;
}

} // namespace mesavo::catalog
