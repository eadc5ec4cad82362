#pragma once

// Counts closed orders for the store-review prompt and opens the application's store page when the user
// chooses to rate it. The desktop has no in-app review facility, so only the links are tried.

#include <QCoroTask>
#include <QString>
#include <memory>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::cloud {
class UrlLauncher;
}

namespace mesavo::support {

inline constexpr const char* kClosedOrdersCountKey = "app_review_closed_orders_count_v1";

// The platform's in-app review facility; none on the desktop.
class InAppReviewPlatformClient {
public:
    virtual ~InAppReviewPlatformClient() = default;
    virtual QCoro::Task<bool> openStoreListing() = 0;
};

class NoInAppReview final : public InAppReviewPlatformClient {
public:
    QCoro::Task<bool> openStoreListing() override { co_return false; }
};

struct StoreListingLinks {
    QString webUrl;
    QString marketUrl;
    // From the remote services' configuration.
    static StoreListingLinks fromConfig();
    // A manual rating opens the web page; without its address there is nothing to open.
    bool offersManualListing() const { return !webUrl.trimmed().isEmpty(); }
};

class AppReviewPromptService {
public:
    AppReviewPromptService(PreferenceStore& store, std::shared_ptr<cloud::UrlLauncher> launcher,
                           StoreListingLinks links = StoreListingLinks::fromConfig(),
                           std::shared_ptr<InAppReviewPlatformClient> inApp = std::make_shared<NoInAppReview>());

    // Adds one to the closed-orders counter; preference store errors reach the caller.
    QCoro::Task<void> recordClosedOrder();
    // Whether a store page was opened. Launcher errors reach the caller; an empty link opens nothing.
    QCoro::Task<bool> openManualStoreListing(bool preferInAppListing = false);

private:
    QCoro::Task<bool> launch(const QString& url);

    PreferenceStore& m_store;
    std::shared_ptr<cloud::UrlLauncher> m_launcher;
    StoreListingLinks m_links;
    std::shared_ptr<InAppReviewPlatformClient> m_inApp;
};

} // namespace mesavo::support
