/*
 * Checks how the device's mode, its id and the waiter marks survive in a preference store on disk.
 * The tests seed or damage keys through the store, then build another manager over the same store,
 * which plays the part of a restart. A manager has to load explicitly, with loadMode or
 * loadFromPrefs, before its answers mean anything. Marks reach the store only when the event loop
 * runs or their manager is destroyed, so those checks depend on when events are processed.
 */
#include "state/app_mode_manager.h"
#include "state/store/preference_keys.h"

#include "support/test_environment.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace mesavo {
namespace {

class AppModeManagerTest : public ::testing::Test {
protected:
    // Declared before the store, so the directory exists when the file is opened and goes only
    // after the store is destroyed.
    test::TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
};

TEST_F(AppModeManagerTest, StoredModes)
{
    struct Case { std::optional<QString> stored; AppMode mode; std::optional<QString> after; };
    // Matching is case-sensitive: "Garcom" loads as servidor, yet its stored text stays. Only
    // "kts" is rewritten in the store, and a missing key is not filled in.
    const Case cases[] = {
        {QStringLiteral("kts"), AppMode::servidor, QStringLiteral("servidor")},
        {QStringLiteral("Garcom"), AppMode::servidor, QStringLiteral("Garcom")},
        {QStringLiteral("garcom"), AppMode::garcom, QStringLiteral("garcom")},
        {std::nullopt, AppMode::servidor, std::nullopt},
    };
    for (const auto& c : cases) {
        // The rows share one store, so the last row has to remove the "garcom" that the row before
        // it wrote.
        if (c.stored)
            store.setString(prefkeys::appMode, *c.stored);
        else
            store.remove(prefkeys::appMode);
        AppModeManager manager(store);
        manager.loadMode();
        EXPECT_EQ(manager.mode(), c.mode);
        EXPECT_EQ(store.getString(prefkeys::appMode), c.after);
    }
}

TEST_F(AppModeManagerTest, DeviceIdIsMadeOnceAndKept)
{
    // Random 128 bits: two ids never repeat and hold nothing a neighbour could work out.
    static const QRegularExpression form(QStringLiteral("^mesavo_[0-9a-f]{32}$"));
    const QString a = AppModeManager::generateDeviceId();
    const QString b = AppModeManager::generateDeviceId();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    AppModeManager first(store);
    first.loadMode();
    ASSERT_TRUE(first.deviceId().has_value());
    // A second manager finds the id only if the first one's loadMode stored it.
    AppModeManager second(store);
    second.loadMode();
    EXPECT_EQ(second.deviceId(), first.deviceId());
    EXPECT_TRUE(form.match(*first.deviceId()).hasMatch());
    store.setInt(prefkeys::appMode, 1); // a damaged mode falls back to the host
    AppModeManager third(store);
    third.loadMode();
    EXPECT_EQ(third.mode(), AppMode::servidor);

    // An id of the older form stays what the host's trust list knows it by.
    store.remove(prefkeys::appMode);
    // 17 digits do not match the 32 hex digits of the pattern above, and loadMode must keep the id
    // all the same.
    store.setString(prefkeys::deviceId, QStringLiteral("mesavo_17000000012341234"));
    AppModeManager older(store);
    older.loadMode();
    EXPECT_EQ(older.deviceId(), QStringLiteral("mesavo_17000000012341234"));
}

TEST_F(AppModeManagerTest, WaiterMarks)
{
    int notified = 0;
    GarcomUpdatesManager marks(store, [&] { ++notified; });
    marks.markUpdate(QStringLiteral("o1"), GarcomUpdateType::quantityUp, 2, QStringLiteral("p1"));
    // The later mark for the same item decides its type, but both are kept: the reloaded list
    // below has two entries.
    marks.markUpdate(QStringLiteral("o1"), GarcomUpdateType::quantityDown, 2, QStringLiteral("p1"));
    EXPECT_EQ(marks.getItemUpdateType(QStringLiteral("o1"), QStringLiteral("p1"), 2), GarcomUpdateType::quantityDown);
    EXPECT_FALSE(marks.hasItemUpdate(QStringLiteral("o1"), QStringLiteral("p1"), 3));
    // Clearing an order without marks must not notify, so the count stays at the two from
    // markUpdate.
    marks.clearUpdates(QStringLiteral("none"));
    EXPECT_EQ(notified, 2);
    // The marks' save waits for the event loop, so the waiter's answer does not; it writes once.
    EXPECT_FALSE(store.contains(prefkeys::pendingGarcomUpdates));
    QCoreApplication::processEvents();
    ASSERT_TRUE(store.contains(prefkeys::pendingGarcomUpdates));
    GarcomUpdatesManager reloaded(store, {});
    reloaded.loadFromPrefs();
    EXPECT_EQ(reloaded.getUpdates(QStringLiteral("o1")).size(), 2);
    {
        // A manager that goes before its save ran writes it on the way.
        GarcomUpdatesManager closing(store, {});
        // Loading first brings in o1's marks, which must still be stored after this manager's own
        // save.
        closing.loadFromPrefs();
        closing.markUpdate(QStringLiteral("o2"), GarcomUpdateType::served, 0, QStringLiteral("p2"));
    }
    GarcomUpdatesManager afterClose(store, {});
    afterClose.loadFromPrefs();
    EXPECT_TRUE(afterClose.hasUpdates(QStringLiteral("o2")));
    EXPECT_EQ(afterClose.getUpdates(QStringLiteral("o1")).size(), 2);
    // Text that does not parse loads as no marks at all, without an exception.
    store.setString(prefkeys::pendingGarcomUpdates, QStringLiteral("{broken"));
    GarcomUpdatesManager damaged(store, {});
    damaged.loadFromPrefs();
    EXPECT_FALSE(damaged.hasUpdates(QStringLiteral("o1")));
}

} // namespace
} // namespace mesavo
