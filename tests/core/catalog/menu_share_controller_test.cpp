/*
 * Drives the menu share controller from loading through option changes to sharing, with its
 * outside effects captured in memory. The fixture owns a temporary store, a files folder and two
 * recorders, and `make` wires them into a controller whose page drawing can be replaced by timed
 * fake renders. Tests call `load` first, then change options or refresh the preview, wait on the
 * returned tasks, and read the outcome from the controller, the store and the recorders. The
 * planned renders are used up in call order, which lets a test decide which of two overlapping
 * renders finishes first.
 */
#include "catalog/menu_share/menu_share_sheet_controller.h"
#include "catalog_records.h"

#include "analytics/app_analytics_port.h"
#include "l10n/app_localizations_lookup.h"
#include "state/store/preference_store.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace mesavo::catalog {
namespace {

using test::catalog_records::category;
using test::catalog_records::product;

class RecordingAnalytics : public AppAnalyticsPort {
public:
    void logEvent(const QString& name, const QVariantMap& params) override { events.append({name, params}); }
    // A single metric is stored as a list of one, so both logging calls fill the same record and
    // `metrics.last()` is always a whole batch.
    void logAppUsageOperationalMetric(const QString& metric) override { metrics.append({metric}); }
    void logAppUsageOperationalMetrics(const QStringList& list) override { metrics.append(list); }
    QList<std::pair<QString, QVariantMap>> events;
    QList<QStringList> metrics;
};

// Answers each request with success at once and keeps its argument, so the tests can compare what
// was handed over without opening a file or a chat.
class RecordingHandOff : public ShareHandOff {
public:
    QCoro::Task<ShareSaveResult> saveFiles(ShareSaveRequest request) override
    {
        saved.append(request);
        co_return ShareSaveResult{true, {}};
    }
    bool openFile(const QString& path) override
    {
        opened.append(path);
        return true;
    }
    void copyText(const QString& text) override { copied.append(text); }
    ChatLinkResult openChatLink(const QString& text) override
    {
        chatLinks.append(text);
        return ChatLinkResult::opened;
    }
    QList<ShareSaveRequest> saved;
    QStringList opened, copied, chatLinks;
};

// Members are built in the order written and destroyed in reverse. The store and the files folder
// both take their paths from `dir`, so it has to stay ahead of them; it is then also removed last.
class MenuShareControllerTest : public ::testing::Test {
protected:
    test::TempDataDir dir;
    test::ScopedLocale locale{QStringLiteral("pt_BR")};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    RecordingAnalytics analytics;
    RecordingHandOff handOff;
    // Read when `make` runs, so a test that wants another folder has to replace it before creating
    // the controller.
    std::shared_ptr<MenuShareFiles> files = std::make_shared<MenuShareFiles>(dir.path());
    // Counts the renders started and is also the index of the next entry in `plannedRenders`.
    int renders = 0;
    // Each render answers after its delay with that many pages.
    QList<std::pair<int, int>> plannedRenders;

    MenuShareControllerTest() { test::catalog_records::registerMenuFonts(); }

    // With `fakeRenderer` false, `pageRenderer` is left unset and the controller draws real pages,
    // which is what needs the registered fonts.
    std::unique_ptr<MenuShareSheetController> make(bool fakeRenderer = true)
    {
        MenuShareSheetController::Dependencies deps{store, *l10n, currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")),
                                                    analytics, handOff, files};
        if (fakeRenderer) {
            deps.pageRenderer = [this](MenuShareImageInput) -> QCoro::Task<QList<QImage>> {
                // The plan is picked and the counter raised before the first wait. Overlapping
                // renders therefore take different plans, in the order they were started. Once the
                // plans run out, a render answers after 0 ms with one page.
                const auto plan = renders < plannedRenders.size() ? plannedRenders[renders] : std::pair{0, 1};
                ++renders;
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(plan.first);
                co_await timer;
                co_return QList<QImage>(plan.second, QImage(4, 4, QImage::Format_RGB32));
            };
        }
        return std::make_unique<MenuShareSheetController>(
            deps, QList<Product>{product("a", QStringLiteral("c"), 0, "Suco"), product("b", QStringLiteral("c"), 1, "Pastel")},
            QList<Category>{category("c", CategoryType::principal, 0, "Lanches")});
    }
};

// An untouched title gives way to the trimmed store name, and to `Cardápio` when that name is
// empty. A stored `Cardápio` is kept even though the store is called `Casa`, so the accented
// spelling counts as a title of its own.
TEST_F(MenuShareControllerTest, LoadTakesTheStoreNameForTheDefaultTitle)
{
    struct Case {
        std::optional<QString> storedTitle;
        QString storeName;
        QString shown;
    };
    const Case cases[] = {{std::nullopt, QStringLiteral("  Casa  "), QStringLiteral("Casa")},
                          {std::nullopt, QString(), QStringLiteral("Cardápio")},
                          {QStringLiteral("Cardápio"), QStringLiteral("Casa"), QStringLiteral("Cardápio")},
                          {QStringLiteral("Noite"), QStringLiteral("Casa"), QStringLiteral("Noite")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        MenuShareOptions stored;
        if (c.storedTitle)
            stored.title = *c.storedTitle;
        // Saved even when the title is untouched, which overwrites what the previous case left in
        // the shared store.
        stored.save(store);
        store.setString(QStringLiteral("loja_nome"), c.storeName);
        auto controller = make();
        test::waitOrThrow(controller->load());
        EXPECT_EQ(controller->titleText(), c.shown);
        EXPECT_FALSE(controller->loading());
        EXPECT_EQ(controller->previewPages().size(), 1);
    }
    // The four cases share one store, so each `load` adds one to the same counter.
    EXPECT_EQ(store.getInt(MenuShareAnalytics::kOpenedCount), 4);
    EXPECT_EQ(analytics.events.first().first, QStringLiteral("menu_share_opened"));
}

TEST_F(MenuShareControllerTest, ThreeChangesWithinTheDebounceRenderOnce)
{
    auto controller = make();
    test::waitOrThrow(controller->load());
    const int afterLoad = renders;
    // The waits add up to 300 ms, longer than the 280 ms delay. If a later change didn't restart
    // the timer, the first one would already have rendered by the end of the loop.
    for (bool on : {true, false, true}) {
        MenuShareOptions o = controller->options();
        o.showPhotos = on;
        controller->updateOptions(o);
        QTest::qWait(100);
    }
    EXPECT_EQ(renders, afterLoad) << "nothing before 280 ms after the last change";
    // This brings the time since the last change to about 500 ms, well past the delay, and still
    // one render has to cover the three changes.
    QTest::qWait(400);
    EXPECT_EQ(renders, afterLoad + 1);
    EXPECT_TRUE(MenuShareOptions::load(store).showPhotos) << "saved on each change";
}

TEST_F(MenuShareControllerTest, OnlyTheNewestRenderIsApplied)
{
    auto controller = make();
    // The first entry serves `load`, the second the older refresh and the third the newer one.
    plannedRenders = {{0, 1}, {50, 3}, {250, 2}};
    test::waitOrThrow(controller->load());
    auto older = controller->refreshPreview(); // 3 pages after 50 ms
    auto newer = controller->refreshPreview(); // 2 pages after 250 ms
    // At 120 ms the older render has ended (50 ms) and the newer one hasn't (250 ms). The page
    // from `load` must still be showing, since a result counts only if no refresh was started
    // after it.
    QTest::qWait(120);
    EXPECT_EQ(controller->previewPages().size(), 1) << "the older result is dropped";
    EXPECT_TRUE(controller->previewLoading()) << "the flag waits for the newest";
    test::waitOrThrow(std::move(newer));
    EXPECT_EQ(controller->previewPages().size(), 2);
    EXPECT_FALSE(controller->previewLoading());
    test::waitOrThrow(std::move(older));

    // A late older render that ends after the newest changes nothing either.
    plannedRenders.append({{250, 4}, {20, 5}});
    // Here the finishing order is reversed: `quick` ends after 20 ms with 5 pages and `late` after
    // 250 ms with 4. Both are awaited before the check, so the late answer has had its chance to
    // overwrite the 5.
    auto late = controller->refreshPreview();
    auto quick = controller->refreshPreview();
    test::waitOrThrow(std::move(quick));
    test::waitOrThrow(std::move(late));
    EXPECT_EQ(controller->previewPages().size(), 5);
}

TEST_F(MenuShareControllerTest, ThePageIndexStaysInRange)
{
    auto controller = make();
    plannedRenders = {{0, 5}, {0, 2}};
    test::waitOrThrow(controller->load());
    controller->setSelectedPage(3);
    EXPECT_EQ(controller->selectedPage(), 3);
    // Five pages shrink to two while index 3 is selected, so the selection has to fall back to the
    // last page, index 1.
    test::waitOrThrow(controller->refreshPreview());
    EXPECT_EQ(controller->selectedPage(), 1);
    // Index 9 is past the end of two pages and leaves the selection at 1.
    controller->setSelectedPage(9);
    EXPECT_EQ(controller->selectedPage(), 1);
}

TEST_F(MenuShareControllerTest, EachFormatReachesTheHandOff)
{
    // Uses the real renderer, because the checks below look at files written to disk.
    auto controller = make(false);
    test::waitOrThrow(controller->load());
    struct Case {
        MenuShareFormat format;
        int files;
        const char* mime;
    };
    const Case cases[] = {{MenuShareFormat::text, 0, ""},
                          {MenuShareFormat::pdf, 1, "application/pdf"},
                          {MenuShareFormat::square, 1, "image/png"},
                          {MenuShareFormat::story, 1, "image/png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toStorage(c.format).toStdString());
        MenuShareOptions o = controller->options();
        o.format = c.format;
        controller->updateOptions(o);
        // Sharing follows the option change directly, without waiting for the delayed preview, so
        // it has to work from the new options rather than from the last preview.
        test::waitOrThrow(controller->share());
        ASSERT_FALSE(controller->error()) << controller->error()->toStdString();
        ASSERT_TRUE(controller->output());
        const auto& out = *controller->output();
        // Text has no file to check: it goes to the clipboard and the chat link receives the same
        // string. The heading is `Cardápio` because no store name has been set.
        if (c.format == MenuShareFormat::text) {
            ASSERT_EQ(handOff.copied.size(), 1);
            EXPECT_TRUE(handOff.copied.first().startsWith(QStringLiteral("Cardápio\n")));
            EXPECT_EQ(controller->notice(), l10n->uiTextoCopiado());
            controller->openChatLink();
            EXPECT_EQ(handOff.chatLinks, handOff.copied);
            continue;
        }
        // Stops the test on a wrong count, since `first()` on an empty list below would be
        // invalid.
        ASSERT_EQ(out.paths.size(), c.files);
        const QFileInfo written(out.paths.first());
        EXPECT_TRUE(written.exists());
        EXPECT_TRUE(written.fileName().startsWith(QStringLiteral("cardapio_")));
        EXPECT_EQ(written.dir().path(), files->folder());
        // The folder must not be readable by the group or by others; a zero mask means both bits
        // are off.
        EXPECT_EQ(QFile(files->folder()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        EXPECT_EQ(out.files.first().mimeType, QString::fromLatin1(c.mime));
        test::waitOrThrow(controller->saveOutput());
        EXPECT_EQ(handOff.saved.last().files.size(), c.files);
        EXPECT_EQ(handOff.saved.last().subject, l10n->menuShareTitle());
        EXPECT_TRUE(controller->openOutput());
        EXPECT_EQ(handOff.opened.last(), out.paths.first());
    }
}

TEST_F(MenuShareControllerTest, EventsMetricsAndInsights)
{
    auto controller = make();
    // Gives the preview 3 pages. Text has no pages of its own, so the event reports the preview's
    // count; a further render would have answered with the default single page.
    plannedRenders = {{0, 3}};
    test::waitOrThrow(controller->load());
    MenuShareOptions o = controller->options();
    o.format = MenuShareFormat::text;
    o.showLogo = false;
    controller->updateOptions(o);
    test::waitOrThrow(controller->share());
    // A reference into the recorder's list, which a later event may reallocate, so it is read
    // completely before the next share.
    const auto& generated = analytics.events.last();
    EXPECT_EQ(generated.first, QStringLiteral("menu_share_generated"));
    EXPECT_EQ(generated.second.value(QStringLiteral("pages_count")).toInt(), 3) << "the preview's pages";
    EXPECT_EQ(generated.second.value(QStringLiteral("products_count")).toInt(), 2);
    EXPECT_EQ(generated.second.value(QStringLiteral("categories_count")).toInt(), 1);
    EXPECT_EQ(analytics.metrics.last(), (QStringList{QStringLiteral("menu_share_generated"),
                                                     QStringLiteral("menu_share_text_generated"),
                                                     QStringLiteral("menu_share_with_cta")}));
    EXPECT_EQ(store.getInt(MenuShareAnalytics::kGeneratedCount), 1);
    EXPECT_EQ(store.getString(MenuShareAnalytics::kLastFormat), QStringLiteral("text"));
    EXPECT_TRUE(store.getString(MenuShareAnalytics::kLastUsedAt));
    EXPECT_EQ(store.getInt(MenuShareAnalytics::kLastPages), 3);
    EXPECT_EQ(store.getInt(MenuShareAnalytics::kLastProducts), 2);
    EXPECT_EQ(store.getBool(MenuShareAnalytics::kUsedPhotos), false);
    EXPECT_EQ(store.getBool(MenuShareAnalytics::kUsedCta), true);
    EXPECT_EQ(store.getBool(MenuShareAnalytics::kUsedLogo), false);

    // The message is 301 characters long, a blank and 300 letters, and is stored cut to 180.
    MenuShareAnalytics(store, analytics).logFailed(QStringLiteral(" ") + QString(300, u'x'), o);
    EXPECT_EQ(store.getString(MenuShareAnalytics::kLastError)->size(), 180);
    test::waitOrThrow(controller->share());
    EXPECT_FALSE(store.contains(MenuShareAnalytics::kLastError)) << "a success removes the last error";
}

TEST_F(MenuShareControllerTest, AShareOnAnUnwritableTemporaryFolderShowsItsText)
{
    // A file where the folder should go: nothing can be made below it.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaced before `make`, which passes the current pointer on to the controller.
    files = std::make_shared<MenuShareFiles>(blocker.fileName());
    auto controller = make();
    test::waitOrThrow(controller->load());
    MenuShareOptions o = controller->options();
    o.format = MenuShareFormat::story;
    controller->updateOptions(o);
    // The task itself completes normally; the failure shows up as the controller's error text,
    // with the sharing flag cleared so that another attempt is possible.
    test::waitOrThrow(controller->share());
    ASSERT_TRUE(controller->error());
    EXPECT_TRUE(controller->error()->contains(QStringLiteral("pasta temporária")));
    EXPECT_FALSE(controller->sharing());
    EXPECT_EQ(analytics.events.last().first, QStringLiteral("menu_share_failed"));
    // The store keeps a shortened copy, so the full error has to be cut the same way before
    // comparing.
    EXPECT_EQ(*store.getString(MenuShareAnalytics::kLastError), MenuShareAnalytics::truncate(*controller->error()));
}

} // namespace
} // namespace mesavo::catalog
