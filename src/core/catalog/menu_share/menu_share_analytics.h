#pragma once

#include "catalog/menu_share/menu_share_data.h"
#include "catalog/menu_share/menu_share_options.h"

#include "models/json_read.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {
class AppAnalyticsPort;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::catalog {

// Counts menu sharing: analytics events, usage metrics and the local insight values a support ticket
// carries.
class MenuShareAnalytics {
public:
    static inline const QString kOpenedCount = QStringLiteral("menu_share_insight_opened_count_v1");
    static inline const QString kGeneratedCount = QStringLiteral("menu_share_insight_generated_count_v1");
    static inline const QString kLastFormat = QStringLiteral("menu_share_insight_last_format_v1");
    static inline const QString kLastUsedAt = QStringLiteral("menu_share_insight_last_used_at_v1");
    static inline const QString kLastPages = QStringLiteral("menu_share_insight_last_pages_v1");
    static inline const QString kLastProducts = QStringLiteral("menu_share_insight_last_products_v1");
    static inline const QString kUsedPhotos = QStringLiteral("menu_share_insight_used_photos_v1");
    static inline const QString kUsedCta = QStringLiteral("menu_share_insight_used_cta_v1");
    static inline const QString kUsedLogo = QStringLiteral("menu_share_insight_used_logo_v1");
    static inline const QString kLastError = QStringLiteral("menu_share_insight_last_error_v1");

    MenuShareAnalytics(PreferenceStore& store, AppAnalyticsPort& analytics) : m_store(store), m_analytics(analytics) {}

    void logOpened();
    void logGenerated(const MenuShareData& data, const MenuShareOptions& options, int pageCount);
    void logFailed(const QString& failure, const MenuShareOptions& options);

    // What a new support ticket carries under "featureInsights" -> "menuShare": the counters in their fixed
    // key order, or none while the sheet was never opened, never shared and never failed.
    static std::optional<Json> supportTicketInsightSnapshot(const PreferenceStore& store);

    // Trimmed, at most 180 characters.
    static QString truncate(const QString& text);

private:
    qint64 readCount(const QString& key) const;

    PreferenceStore& m_store;
    AppAnalyticsPort& m_analytics;
};

} // namespace mesavo::catalog
