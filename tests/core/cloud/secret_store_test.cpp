/*
 * Exercises secret storage by writing values under two keys, reading them back and removing them,
 * inside a temporary directory. One test drives the plain file store directly; the other drives
 * the keychain store with its session bus cut off, so that the values land in its fallback
 * directory. Store calls return tasks, and waitOrThrow turns a failed task into an exception that
 * fails the test.
 */
#include "cloud/secret_store.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace mesavo::cloud {
namespace {

using test::waitOrThrow;

const SecretKey kSession{QStringLiteral("cloud_auth_session"), QStringLiteral("cloud_auth_session")};
// The second part is the file name on disk. It differs from the first part here, so the fileName
// check below would catch a store that used the wrong one.
const SecretKey kDevice{QStringLiteral("online_device_record"), QStringLiteral("online_device")};

TEST(SecretStoreTest, FileStoreKeepsEachKeyInItsOwnUserOnlyFile)
{
    test::TempDataDir dir;
    FileSecretStore store(dir.filePath(QStringLiteral("secrets")));
    EXPECT_FALSE(waitOrThrow(store.read(kSession)));
    waitOrThrow(store.write(kSession, QStringLiteral("{\"refreshToken\":\"r1\"}")));
    waitOrThrow(store.write(kDevice, QStringLiteral("device")));
    EXPECT_EQ(waitOrThrow(store.read(kSession)), QStringLiteral("{\"refreshToken\":\"r1\"}"));
    EXPECT_EQ(waitOrThrow(store.read(kDevice)), QStringLiteral("device"));
    const QFileInfo info(store.filePath(kDevice));
    EXPECT_EQ(info.fileName(), QStringLiteral("online_device"));
    // Masking with the group and other bits must leave nothing. The owner's bits are not looked
    // at.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    waitOrThrow(store.remove(kSession));
    EXPECT_FALSE(waitOrThrow(store.read(kSession)));
    EXPECT_EQ(waitOrThrow(store.read(kDevice)), QStringLiteral("device"));
    waitOrThrow(store.remove(kSession)); // removing nothing is fine
    // A name that climbs out of the directory is refused while the path is being built.
    EXPECT_THROW(store.filePath(SecretKey{QStringLiteral("x"), QStringLiteral("../escape")}), std::runtime_error);
}

TEST(SecretStoreTest, WithoutAKeyringTheFallbackFileIsUsedWithOneWarning)
{
    test::TempDataDir dir;
    // No session bus here, so no keyring can answer.
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Nothing creates a socket at this path, so a connection to the bus fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")).toUtf8());
    QStringList warnings;
    KeychainSecretStore store([&](const QString& line) { warnings << line; }, dir.filePath(QStringLiteral("fallback")));
    waitOrThrow(store.write(kSession, QStringLiteral("s1")));
    EXPECT_EQ(waitOrThrow(store.read(kSession)), QStringLiteral("s1"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("fallback/cloud_auth_session"))));
    waitOrThrow(store.remove(kSession));
    EXPECT_FALSE(waitOrThrow(store.read(kSession)));
    // Four operations ran without a keyring, yet the warning came once.
    EXPECT_EQ(warnings.size(), 1);
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
}

} // namespace
} // namespace mesavo::cloud
