// The online menu page as the settings hub builds it: its sign-in and business prompts open their pages over
// the hub and wait for them.

#include "core/online/online_orders_fixture.h"

#include "kit/animations.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations_lookup.h"
#include "online/online_menu_screen.h"
#include "online/online_orders_runtime.h"
#include "settings/sections/store_settings_screen.h"
#include "settings/settings_sections.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "support/company/company_profile_screen.h"
#include "ui/shell/fake_desktop_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>

namespace mesavo::ui {
namespace {

using Json = nlohmann::ordered_json;
using mesavo::test::waitForOnline;
using mesavo::test::waitOrThrow;

// Runs the real state and online runtime against the base fixture's fake account and server, with
// a plain widget standing in for the hub. The runtime gets raw pointers to fixture members, so
// those members must outlive `state`; `statePrefs` is declared before it for that reason.
class OnlineSettingsHostTest : public mesavo::test::OnlineOrdersFixture {
protected:
    void SetUp() override
    {
        OnlineOrdersFixture::SetUp();
        // This switch is global, so TearDown turns it back on for the tests that follow in the
        // same process.
        animations::setEnabled(false);
        host.resize(1024, 720);
        SnackbarHost::install(&host);
        PageNavigator::markWorkArea(&host);
        host.show();
        const QString folder = data.filePath(QStringLiteral("device"));
        QDir().mkpath(folder);
        statePrefs = std::make_unique<PreferenceStore>(QDir(folder).filePath(QStringLiteral("prefs.sqlite")));
        AppStatePorts ports;
        // The factory takes `folder` by value, so it doesn't depend on SetUp's local variable
        // still existing whenever it is run.
        ports.onlineOrders = online::onlineOrdersRuntimeFactory([this, folder](AppState&) {
            online::OnlineOrdersRuntimeDeps deps;
            deps.config = receiverConfig(folder);
            deps.account = &account;
            deps.secrets = &deviceSecrets;
            deps.preferences = statePrefs.get();
            deps.functions = functions.get();
            return deps;
        });
        state = std::make_unique<AppState>(*statePrefs, ports);
        waitOrThrow(state->initialize());
        scope = std::make_unique<DesktopScope>(DesktopScope{*state, *statePrefs, *l10n, fakes.services(), window, [](const QString&) {}});
    }
    // Widgets go before the state they work on: open pages are popped first, then the section is
    // deleted and the pending deletions are run, and only then is the state disposed. The loop
    // matters when a failed assertion leaves a page open.
    void TearDown() override
    {
        if (PageNavigator* navigator = PageNavigator::find(&host))
            while (navigator->depth() > 0)
                navigator->pop();
        // If the section is already gone, the QPointer is null and the delete does nothing.
        delete section.data();
        settleUi();
        state->dispose();
        state.reset();
        animations::setEnabled(true);
        OnlineOrdersFixture::TearDown();
    }
    // The condition is never true, so the wait always lasts the full `ms`. Deferred deletes are
    // then sent explicitly, because without a running main loop objects given to deleteLater()
    // could stay alive.
    static void settleUi(int ms = 30)
    {
        waitForOnline([] { return false; }, ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    online::OnlineMenuService& menu() { return online::onlineRuntimeOf(*state)->menuService(); }
    int depth()
    {
        PageNavigator* navigator = PageNavigator::find(&host);
        return navigator ? navigator->depth() : 0;
    }
    // Searches the descendants of the top page, so it finds a screen wrapped inside the page; with
    // no navigator or no page it gives null.
    template <typename T>
    T* onTopPage()
    {
        PageNavigator* navigator = PageNavigator::find(&host);
        return navigator && navigator->topPage() ? navigator->topPage()->findChild<T*>() : nullptr;
    }
    // A failed assertion here leaves only this helper; the calling test carries on.
    void press(const QString& name)
    {
        settleUi(1);
        auto* button = host.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    // Link requests that carried a business profile.
    int profileLinks() const
    {
        // Counts requests by whether the key is present, so a link without "profile" adds nothing.
        int n = 0;
        for (const auto& request : server.requestsTo(QStringLiteral("open-cardapio-account")))
            n += Json::parse(request.body.toStdString()).contains("profile") ? 1 : 0;
        return n;
    }

    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    cloud::MemorySecretStore deviceSecrets;
    std::unique_ptr<PreferenceStore> statePrefs;
    std::unique_ptr<AppState> state;
    test::FakeServices fakes;
    test::FakeWindowControl window;
    std::unique_ptr<DesktopScope> scope;
    QWidget host;
    QPointer<QWidget> section;
};

// Both prompts used to return at once (the hub only switched its section), so the link and the profile sync
// ran before the user had changed anything there.
TEST_F(OnlineSettingsHostTest, ThePromptsWaitForThePageTheyOpen)
{
    section = makeOnlineMenuSection(SettingsSectionContext{*scope, true, {}}, &host);
    section->resize(host.size());
    section->show();
    auto* page = qobject_cast<OnlineMenuScreen*>(section.data());
    ASSERT_NE(page, nullptr);
    waitOrThrow(online::onlineRuntimeOf(*state)->initialize());
    ASSERT_TRUE(waitForOnline([&] { return !menu().busy() && page->shownView() == QLatin1String("sign-in"); }));

    // Sign-in: the company page opens over the hub; the link waits until it is closed.
    press(QStringLiteral("online-menu-sign-in"));
    ASSERT_TRUE(waitForOnline([&] { return depth() == 1; }));
    EXPECT_NE(onTopPage<CompanyProfileScreen>(), nullptr);
    account.user = online::CompanyAccountUser{QStringLiteral("owner-1")}; // signed in on that page
    // The account and the store are ready while the page is still open, so only the open page can
    // hold the link back. The null profile is why the "profile" view follows the link.
    server.setStore(Json{{"id", "store-1"}, {"name", "Cantina"}, {"slug", "cantina"}, {"published", false},
                         {"catalogVersion", 0}, {"setupVersion", 1}, {"profile", nullptr}});
    settleUi(200);
    EXPECT_EQ(server.countRequests(QStringLiteral("open-cardapio-account")), 0);
    PageNavigator::find(&host)->pop();
    settleUi(); // the page is deleted later, and the prompt resumes once it is gone
    ASSERT_TRUE(waitForOnline([&] { return page->shownView() == QLatin1String("profile") && !menu().busy(); }));
    EXPECT_EQ(server.countRequests(QStringLiteral("open-cardapio-account")), 1);

    // Business data: the store data page opens; the profile goes once it is closed, with what was saved there.
    press(QStringLiteral("online-menu-open-business"));
    ASSERT_TRUE(waitForOnline([&] { return depth() == 1; }));
    EXPECT_NE(onTopPage<StoreSettingsScreen>(), nullptr);
    settleUi(200);
    // One link request has already gone out by now, but without a profile, so the count is still
    // 0.
    EXPECT_EQ(profileLinks(), 0);
    // Written after the button press but before the page closes: "Cantina Nova" reaching the
    // server shows that the profile is read after closing.
    statePrefs->setString(QStringLiteral("loja_nome"), QStringLiteral("Cantina Nova"));
    statePrefs->setString(QStringLiteral("loja_fone"), QStringLiteral("(11) 3333-4444"));
    statePrefs->setString(QStringLiteral("loja_end1"), QStringLiteral("Rua das Flores, 10"));
    PageNavigator::find(&host)->pop();
    settleUi();
    ASSERT_TRUE(waitForOnline([&] { return profileLinks() == 1 && !menu().busy(); }));
    EXPECT_EQ(server.store()["profile"]["name"], "Cantina Nova");
    ASSERT_TRUE(waitForOnline([&] { return page->shownView() == QLatin1String("main"); }));
}

} // namespace
} // namespace mesavo::ui
