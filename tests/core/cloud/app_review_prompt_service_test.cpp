/*
 * Checks which store links the prompt service tries, in what order, and how it counts closed
 * orders, with both ways of opening a listing replaced by fakes. One launcher records each URL and
 * answers from a list set by the test, while the in-app client counts its calls and throws. The
 * fixture makes both anew for each test and keeps preferences in a temporary directory, so a count
 * begins at nothing.
 */
#include "cloud/url_launcher.h"
#include "state/store/preference_store.h"
#include "support/task_wait.h"
#include "support/test_environment.h"
#include "support/usage/app_review_prompt_service.h"

#include <gtest/gtest.h>

namespace mesavo::support {
namespace {

using test::waitOrThrow;

class RecordingUrlLauncher : public cloud::UrlLauncher {
public:
    QCoro::Task<bool> launch(QString url) override
    {
        // Recorded before the answer is given, so links that fail to open are listed too.
        launched << url;
        co_return opens.contains(url);
    }
    QStringList launched;
    QStringList opens; // the links that open
};

class FailingInAppReview : public InAppReviewPlatformClient {
public:
    QCoro::Task<bool> openStoreListing() override
    {
        ++calls;
        throw std::runtime_error("no store here");
        // Never reached, but the keyword makes this function a coroutine; without it the exception
        // would leave the call itself and not the awaited task.
        co_return false;
    }
    int calls = 0;
};

class AppReviewPromptTest : public ::testing::Test {
protected:
    // Declared before the store, whose file path is built from it.
    test::TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    std::shared_ptr<FailingInAppReview> inApp = std::make_shared<FailingInAppReview>();
    StoreListingLinks links{QStringLiteral("https://example.com/app"), QStringLiteral("market://details?id=app")};
};

TEST_F(AppReviewPromptTest, CountsClosedOrders)
{
    AppReviewPromptService service(store, launcher, links, inApp);
    waitOrThrow(service.recordClosedOrder());
    EXPECT_EQ(store.getInt(QString::fromLatin1(kClosedOrdersCountKey)), 1);
    for (int i = 0; i < 9; ++i)
        waitOrThrow(service.recordClosedOrder());
    EXPECT_EQ(store.getInt(QString::fromLatin1(kClosedOrdersCountKey)), 10);
}

TEST_F(AppReviewPromptTest, WhichLinksAreTried)
{
    // The in-app call throws in each row that prefers it, so the market link follows and the web
    // page comes last. In the third row nothing opens: both URLs are recorded in that order and
    // the result is false.
    const struct {
        const char* name;
        bool preferInApp;
        QStringList opens;
        QStringList tried;
        bool opened;
    } cases[] = {
        {"desktop: the web page only", false, {"https://example.com/app"}, {"https://example.com/app"}, true},
        {"in-app failing, market opens", true, {"market://details?id=app"}, {"market://details?id=app"}, true},
        {"in-app and market failing", true, {}, {"market://details?id=app", "https://example.com/app"}, false},
    };
    for (const auto& c : cases) {
        // The rows share these fakes, so the last row's URLs and calls must go before the next
        // service runs.
        launcher->launched.clear();
        launcher->opens = c.opens;
        inApp->calls = 0;
        AppReviewPromptService service(store, launcher, links, inApp);
        EXPECT_EQ(waitOrThrow(service.openManualStoreListing(c.preferInApp)), c.opened) << c.name;
        EXPECT_EQ(launcher->launched, c.tried) << c.name;
        EXPECT_EQ(inApp->calls, c.preferInApp ? 1 : 0) << c.name;
    }
}

TEST_F(AppReviewPromptTest, WithoutLinksNothingOpens)
{
    AppReviewPromptService service(store, launcher, StoreListingLinks{}, inApp);
    EXPECT_FALSE(waitOrThrow(service.openManualStoreListing(true)));
    EXPECT_TRUE(launcher->launched.isEmpty());
}

} // namespace
} // namespace mesavo::support
