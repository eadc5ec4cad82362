/*
 * Keeps a running count in the preference store and opens the first store page that responds. The
 * links, launcher and in-app client are fixed at construction. Both links pass through launch,
 * where an empty link or a missing launcher counts as "not opened".
 */
#include "support/usage/app_review_prompt_service.h"

#include "cloud/url_launcher.h"
#include "config/remote_services_config.h"
#include "state/store/preference_store.h"

namespace mesavo::support {

StoreListingLinks StoreListingLinks::fromConfig()
{
    const auto& listing = config::RemoteServicesConfig::instance().storeListing;
    return {listing.webUrl, listing.marketUrl};
}

AppReviewPromptService::AppReviewPromptService(PreferenceStore& store, std::shared_ptr<cloud::UrlLauncher> launcher,
                                               StoreListingLinks links, std::shared_ptr<InAppReviewPlatformClient> inApp)
    : m_store(store), m_launcher(std::move(launcher)), m_links(std::move(links)), m_inApp(std::move(inApp))
{
}

QCoro::Task<void> AppReviewPromptService::recordClosedOrder()
{
    const QString key = QString::fromLatin1(kClosedOrdersCountKey);
    // A missing count reads as 0, so the first order stores 1. Nothing is awaited between read and
    // write.
    const qint64 count = m_store.getInt(key).value_or(0);
    m_store.setInt(key, count + 1);
    co_return;
}

QCoro::Task<bool> AppReviewPromptService::launch(const QString& url)
{
    if (url.trimmed().isEmpty() || !m_launcher)
        co_return false;
    co_return co_await m_launcher->launch(url.trimmed());
}

QCoro::Task<bool> AppReviewPromptService::openManualStoreListing(bool preferInAppListing)
{
    if (preferInAppListing) {
        bool opened = false;
        // Only the in-app client's exceptions are swallowed. The links are tried outside this
        // block, so launcher errors still propagate.
        try {
            if (m_inApp)
                opened = co_await m_inApp->openStoreListing();
        } catch (const std::exception&) {
            opened = false; // only moves on to the next link
        }
        if (opened)
            co_return true;
        if (co_await launch(m_links.marketUrl))
            co_return true;
    }
    // The web page is the last resort, and the only link tried without preferInAppListing.
    co_return co_await launch(m_links.webUrl);
}

} // namespace mesavo::support
