/*
 * Checks how the company section edits, saves and drops the store's name, address, logo and cover.
 * Picks go through a replaced picker that returns a prepared path, and the documents folder points
 * at a temporary one, so both the stored keys and the files on disk can be inspected. The tests
 * follow an image from pick to save to removal, and pin down when its file may be deleted.
 */
#include "../settings_ui_fixture.h"

#include "settings/sections/company_section.h"
#include "settings/store_profile.h"
#include "state/store/app_folders.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace mesavo::ui::test {
namespace {

class CompanySectionTest : public SettingsUiFixture {
protected:
    CompanySectionTest()
    {
        setApplicationDocumentsFolder(docs.path());
    }
    // The folder is set for the whole process, so it is reset here; otherwise later tests would
    // inherit a path to a directory that is gone.
    ~CompanySectionTest() override { setApplicationDocumentsFolder(QString()); }

    CompanySection* section(bool desktop = true)
    {
        // The lambda reads nextPick when the picker runs, not when the section is built, so a test
        // can change it between two picks. Left unset, it returns no path.
        return place(new CompanySection(scope, desktop, nullptr,
                                        [this](QWidget*, bool) -> QCoro::Task<std::optional<QString>> { co_return nextPick; }));
    }
    // Writes a file of exactly the given size, filled with the letter x. It is no real image, so
    // these tests rest on name and size alone. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    QString picked(const QString& name, qint64 size = 10)
    {
        const QString path = picks.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }
    void save(CompanySection* s)
    {
        QCoro::waitFor(s->save());
        settle();
    }

    mesavo::test::TempDataDir docs;
    mesavo::test::TempDataDir picks;
    std::optional<QString> nextPick;
};

TEST_F(CompanySectionTest, ABlankNameStoresTheDefaultAndTheFieldsAreTrimmed)
{
    auto* s = section();
    host.findChild<QLineEdit*>(QStringLiteral("company-name"))->setText(QStringLiteral("   "));
    host.findChild<QLineEdit*>(QStringLiteral("company-address"))->setText(QStringLiteral("  Rua das Flores, 123 "));
    save(s);
    EXPECT_EQ(store.getString(QString::fromLatin1(settings::kStoreNameKey)), QStringLiteral("MESAVO"));
    EXPECT_EQ(store.getString(QString::fromLatin1(settings::kStoreAddressKey)), QStringLiteral("Rua das Flores, 123"));
    // The field is rewritten too, so the screen shows the name that was stored instead of the
    // spaces typed.
    EXPECT_EQ(host.findChild<QLineEdit*>(QStringLiteral("company-name"))->text(), QStringLiteral("MESAVO"));
    EXPECT_EQ(snackText(), QStringLiteral("Dados da empresa salvos com sucesso"));
}

TEST_F(CompanySectionTest, RemovingTheLogoDeletesItsFileOnlyOnceTheSaveNoLongerNamesIt)
{
    auto* s = section();
    nextPick = picked(QStringLiteral("logo.png"));
    QCoro::waitFor(s->pickImage(false));
    settle();
    save(s);
    const QString stored = store.getString(QString::fromLatin1(settings::kStoreLogoKey)).value_or(QString());
    ASSERT_TRUE(QFile::exists(stored));
    // The picked file was logo.png, so the new name shows that the key holds a copy and not the
    // picked path.
    ASSERT_TRUE(QFileInfo(stored).fileName().startsWith(QStringLiteral("loja_logo_")));

    // Removed and left without saving: the key still names the file, and the file is still there.
    s->removeImage(false);
    EXPECT_TRUE(QFile::exists(stored));
    EXPECT_EQ(store.getString(QString::fromLatin1(settings::kStoreLogoKey)), stored);
    // Only this save drops the key and the file together. Deleting at removal would leave the key
    // naming a missing file whenever the user went away without saving.
    save(s);
    EXPECT_FALSE(store.contains(QString::fromLatin1(settings::kStoreLogoKey)));
    EXPECT_FALSE(QFile::exists(stored));
}

TEST_F(CompanySectionTest, ANewPickKeepsTheEarlierCopy)
{
    auto* s = section();
    nextPick = picked(QStringLiteral("a.png"));
    QCoro::waitFor(s->pickImage(false));
    save(s);
    const QString first = *s->profile().logoPath;
    QTest::qWait(2);
    nextPick = picked(QStringLiteral("b.png"));
    QCoro::waitFor(s->pickImage(false));
    save(s);
    // Replacing a logo differs from removing it: the earlier copy stays on disk even after the
    // save.
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_NE(*s->profile().logoPath, first);
}

TEST_F(CompanySectionTest, AnOversizeCoverIsRefusedWithItsMessage)
{
    auto* s = section();
    // One byte over the limit, the smallest size that must be refused. Neither the profile nor the
    // documents folder may keep a trace of it.
    nextPick = picked(QStringLiteral("cover.jpg"), settings::kCoverMaxBytes + 1);
    QCoro::waitFor(s->pickImage(true));
    settle();
    EXPECT_FALSE(s->profile().coverPath);
    EXPECT_TRUE(snackText().contains(QStringLiteral("Escolha uma imagem de capa de até 1,5 MB."))) << snackText().toStdString();
    EXPECT_TRUE(QDir(docs.path()).entryList(QDir::Files).filter(QStringLiteral("loja_cover_")).isEmpty());
}

TEST_F(CompanySectionTest, AStoredPathOutsideTheProgramsFilesIsNeverDeleted)
{
    const QString foreign = picked(QStringLiteral("restored.png"));
    // Stored before the section is built, so the section loads it as its current logo. The file
    // lies in picks, outside the documents folder, so saving the removal clears the key but must
    // leave the file alone.
    store.setString(QString::fromLatin1(settings::kStoreLogoKey), foreign);
    auto* s = section(false);
    s->removeImage(false);
    save(s);
    EXPECT_FALSE(store.contains(QString::fromLatin1(settings::kStoreLogoKey)));
    EXPECT_TRUE(QFile::exists(foreign));
}

} // namespace
} // namespace mesavo::ui::test
