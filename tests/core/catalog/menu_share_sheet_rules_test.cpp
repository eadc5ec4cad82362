/*
 * Checks how the menu share sheet stores its category chips and what its usage snapshot contains.
 * The chip functions are static and work on plain id lists, where an empty list means that
 * everything is selected. The snapshot is read from a PreferenceStore and compared as exact JSON,
 * so the order of its keys counts as well as their values.
 */
#include "catalog/menu_share/menu_share_analytics.h"
#include "catalog/menu_share/menu_share_chips.h"

#include "catalog_records.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

// The chips are the categories plus "outros". Clearing "b" on an empty list first spells out the
// full set and leaves a, c, outros; selecting "b" again completes the set, which is stored as
// empty. Clearing the last chip also gives the empty list, so a selection of nothing can't exist.
TEST(MenuShareChips, TogglingAFullSetStoresTheEmptySet)
{
    using test::catalog_records::category;
    const QList<Category> three{category(QStringLiteral("a")), category(QStringLiteral("b")), category(QStringLiteral("c"))};
    struct Case {
        const char* name;
        QStringList before;
        QString id;
        bool selected;
        QStringList after;
    };
    const Case cases[] = {
        {"clearing one of all", {}, QStringLiteral("b"), false, {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("outros")}},
        {"selecting it again", {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("outros")}, QStringLiteral("b"), true, {}},
        {"clearing the catch-all", {}, QStringLiteral("outros"), false, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"clearing the last one", {QStringLiteral("c")}, QStringLiteral("c"), false, {}},
        {"adding to a part", {QStringLiteral("a")}, QStringLiteral("c"), true, {QStringLiteral("a"), QStringLiteral("c")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuShareChips::toggled(c.before, three, c.id, c.selected), c.after);
    }
    // Clearing every chip one by one ends with every chip selected again.
    QStringList selection;
    // The list runs from empty to b, c, outros, then c, outros, then outros, and is empty again
    // after the fourth chip.
    for (const auto& id : MenuShareChips::chipIds(three))
        selection = MenuShareChips::toggled(selection, three, id, false);
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_TRUE(MenuShareChips::isSelected(selection, QStringLiteral("b")));
}

class MenuShareSnapshotTest : public ::testing::Test {
protected:
    // Declared before the store, so the folder exists when the database is opened and is removed
    // after the store is gone.
    test::TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
};

TEST_F(MenuShareSnapshotTest, KeysInTheirOrderOrNone)
{
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> setUp;
        // No value means that there must be no snapshot at all.
        std::optional<std::string> json;
    };
    const Case cases[] = {
        {"never opened", [](PreferenceStore&) {}, std::nullopt},
        {"opened once",
         [](PreferenceStore& s) { s.setInt(MenuShareAnalytics::kOpenedCount, 1); },
         R"({"openedCount":1,"generatedCount":0,"lastPagesCount":null,"lastProductsCount":null,"usedPhotos":false,"usedCta":false,"usedLogo":false})"},
        {"a failure alone counts",
         [](PreferenceStore& s) {
             // Neither counter is set here; a format and an error are enough for a snapshot.
             // Strings that are not set leave their key out, whereas page and product numbers
             // become null, counters 0 and flags false.
             s.setString(MenuShareAnalytics::kLastFormat, QStringLiteral("pdf"));
             // Longer than what is kept: of these 200 characters the snapshot holds 180.
             s.setString(MenuShareAnalytics::kLastError, QString(200, u'x'));
         },
         std::string(R"({"openedCount":0,"generatedCount":0,"lastFormat":"pdf","lastPagesCount":null,"lastProductsCount":null,"usedPhotos":false,"usedCta":false,"usedLogo":false,"lastError":")")
             + std::string(180, 'x') + "\"}"},
        {"after a share",
         [](PreferenceStore& s) {
             s.setInt(MenuShareAnalytics::kOpenedCount, 2);
             s.setInt(MenuShareAnalytics::kGeneratedCount, 1);
             s.setString(MenuShareAnalytics::kLastFormat, QStringLiteral("story"));
             s.setString(MenuShareAnalytics::kLastUsedAt, QStringLiteral("2026-12-16T03:00:00.000"));
             s.setInt(MenuShareAnalytics::kLastPages, 3);
             s.setInt(MenuShareAnalytics::kLastProducts, 12);
             s.setBool(MenuShareAnalytics::kUsedCta, true);
         },
         R"({"openedCount":2,"generatedCount":1,"lastFormat":"story","lastUsedAt":"2026-12-16T03:00:00.000","lastPagesCount":3,"lastProductsCount":12,"usedPhotos":false,"usedCta":true,"usedLogo":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the keys are removed first; otherwise values of an earlier
        // case would show up in the next one.
        for (const auto& key : {MenuShareAnalytics::kOpenedCount, MenuShareAnalytics::kGeneratedCount, MenuShareAnalytics::kLastFormat,
                                MenuShareAnalytics::kLastUsedAt, MenuShareAnalytics::kLastPages, MenuShareAnalytics::kLastProducts,
                                MenuShareAnalytics::kUsedPhotos, MenuShareAnalytics::kUsedCta, MenuShareAnalytics::kUsedLogo,
                                MenuShareAnalytics::kLastError})
            store.remove(key);
        c.setUp(store);
        const auto snapshot = MenuShareAnalytics::supportTicketInsightSnapshot(store);
        // Ends the test on a mismatch, so the comparison below never reads an expected text that
        // isn't there.
        ASSERT_EQ(snapshot.has_value(), c.json.has_value());
        if (snapshot)
            EXPECT_EQ(snapshot->dump(), *c.json);
    }
}

} // namespace
} // namespace mesavo::catalog
