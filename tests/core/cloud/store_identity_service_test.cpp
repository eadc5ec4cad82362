/*
 * Checks how the store id and the desktop install id are created, trimmed and kept in a preference
 * database. The fixture gives each test a fresh database in a temporary directory, so a test
 * begins with no id. Service calls and direct writes to the same key are mixed, which separates
 * what is trimmed on saving from what is trimmed on reading.
 */
#include "state/store/preference_store.h"
#include "support/identity/store_identity_service.h"
#include "support/test_environment.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace mesavo::support {
namespace {

class StoreIdentityTest : public ::testing::Test {
protected:
    test::TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
};

TEST_F(StoreIdentityTest, StoreIdIsMadeOnceAndKept)
{
    const StoreIdentityService service(store);
    EXPECT_FALSE(service.readStoreId());
    EXPECT_FALSE(store.contains(QString::fromLatin1(kStoreIdKey))) << "reading never creates";
    const QString id = service.getOrCreateStoreId();
    // 48 hex digits stand for 24 bytes; with the 6 characters of the prefix that makes 54.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^store_[0-9a-f]{48}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(id.size(), 54);
    EXPECT_EQ(service.getOrCreateStoreId(), id);
    EXPECT_EQ(service.readStoreId(), id);
}

TEST_F(StoreIdentityTest, BlankStoredValuesCountAsAbsent)
{
    const StoreIdentityService service(store);
    store.setString(QString::fromLatin1(kStoreIdKey), QStringLiteral("   "));
    EXPECT_FALSE(service.readStoreId());
    const QString made = service.getOrCreateStoreId();
    EXPECT_TRUE(made.startsWith(QLatin1String("store_")));
    // Saving a blank id is ignored and does not erase the id already there.
    service.saveStoreId(QStringLiteral("  "));
    EXPECT_EQ(service.readStoreId(), made);
    service.saveStoreId(QStringLiteral("  company-42 "));
    EXPECT_EQ(service.readStoreId(), QStringLiteral("company-42"));
    // Writing past the service keeps the spaces in the database, so the trimming seen next happens
    // on reading.
    store.setString(QString::fromLatin1(kStoreIdKey), QStringLiteral(" padded "));
    EXPECT_EQ(service.getOrCreateStoreId(), QStringLiteral("padded"));
    EXPECT_EQ(store.getString(QString::fromLatin1(kStoreIdKey)), QStringLiteral(" padded ")) << "left as stored";
}

TEST_F(StoreIdentityTest, DesktopInstallIdIsMadeOnce)
{
    const QString id = getOrCreateDesktopInstallId(store);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^desktop_[0-9a-f]{48}$")).match(id).hasMatch()) << id.toStdString();
    // 8 characters of prefix and 48 hex digits.
    EXPECT_EQ(id.size(), 56);
    EXPECT_EQ(getOrCreateDesktopInstallId(store), id);
}

} // namespace
} // namespace mesavo::support
