/*
 * Checks the rules of the settings forms: what the phone and percent fields keep, how couriers are
 * sorted and their costs limited, which name a store is shown under, and when a picked image is
 * copied or deleted. The text and number rules are plain functions run from tables. The store name
 * goes through a real PreferenceStore on a file in a temporary folder. The image tests work on
 * real files and first point the application documents folder at a temporary one; that setting
 * outlives the test, so they clear it again at the end.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/phone_input_formatter.h"
#include "settings/courier_register.h"
#include "settings/service_fee_input.h"
#include "settings/store_profile.h"
#include "state/store/app_folders.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace mesavo::settings {
namespace {

// The bracket closes when a third digit arrives: "11" shows as "(11" and "119" as "(11) 9". Up to
// ten digits the hyphen follows four digits of the number; the eleventh moves it one place, from
// "(11) 9999-9999" to "(11) 99999-9999".
TEST(SettingsRules, PhoneMaskOfTheStoreForms)
{
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"1", "(1"},
        {"11", "(11"},
        {"119", "(11) 9"},
        {"119999", "(11) 9999"},
        {"1199999", "(11) 9999-9"},
        {"1199999999", "(11) 9999-9999"},
        {"11999999999", "(11) 99999-9999"},
        // A pasted number keeps its first 11 digits, the country code included.
        {"+55 11 99999-9999", "(55) 11999-9999"},
        // Deleting the last digit of "(11) 9" leaves "(11".
        {"(11) ", "(11"},
        {"abc", ""},
    };
    PhoneInputFormatter formatter;
    for (const auto& c : cases) {
        const auto value = formatter.formatEditUpdate({}, {QString::fromUtf8(c.typed), 1});
        EXPECT_EQ(value.text, QString::fromUtf8(c.shown)) << c.typed;
        // The caret lands at the end of the masked text whatever position came in. "119" is passed
        // with the caret at 1 and comes back with it at 6, the length of "(11) 9".
        EXPECT_EQ(value.caret, value.text.size()) << c.typed;
    }
}

// The filter keeps the longest valid beginning and drops the rest, rather than picking out the bad
// characters. So "1,5" gives "1" and not "15", "1.2.3" gives "1.2", and "-5" gives nothing.
TEST(SettingsRules, PercentFieldsKeepDigitsAPointAndTwoDecimals)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"12.345", "12.34"}, {"abc", ""},       {"1,5", "1"},         {"150", "150"},
        {".5", ".5"},        {"10.", "10."},    {"1.2.3", "1.2"},     {"", ""},
        // At most nine digits before the point, so every saved value is finite.
        {"1234567890", "123456789"}, {"999999999.99", "999999999.99"}, {"-5", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterPercentInput(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;

    // Half-typed texts that the filter lets through must still read as numbers: "" and "." as 0,
    // "10." as 10. There is no cap at 100, so 150 stays 150.
    const struct {
        const char* text;
        double value;
    } reads[] = {{"", 0}, {".", 0}, {"12.5", 12.5}, {"10.", 10}, {".5", 0.5}, {"150", 150}};
    for (const auto& r : reads)
        EXPECT_DOUBLE_EQ(percentFromField(QString::fromUtf8(r.text)), r.value) << r.text;
}

// Showing rounds where typing cuts: a stored 12.345 appears as "12.35", while the same digits
// typed into the field are kept as "12.34". Trailing zeros are dropped, so 10 shows as "10".
TEST(SettingsRules, StoredPercentagesShowWithUpToTwoDecimals)
{
    const struct {
        double stored;
        const char* shown;
    } cases[] = {{12.5, "12.5"}, {12.4, "12.4"}, {10, "10"}, {0, "0"}, {12.345, "12.35"}, {0.05, "0.05"}, {150, "150"}};
    for (const auto& c : cases) {
        const auto shown = percentFieldText(c.stored);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.stored;
        // An untouched field saves what it shows.
        EXPECT_EQ(filterPercentInput(shown), shown);
    }
}

DeliveryCourier courier(const char* id, const char* name, bool active)
{
    DeliveryCourier c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.active = active;
    return c;
}

// Activity outranks the name, so the inactive "aldo" comes after every active courier, even
// "Álvaro". "ana" and "Ana" have the same lower-case key and stay in list order, 3 before 4, which
// needs a stable sort.
TEST(SettingsRules, CouriersSortActiveFirstThenByLowerCaseName)
{
    const QList<DeliveryCourier> list{courier("1", "bruno", false), courier("2", "Carla", true), courier("3", "ana", true),
                                      courier("4", "Ana", true),    courier("5", "Zeca", true),  courier("6", "Álvaro", true),
                                      courier("7", "aldo", false)};
    QStringList ids;
    for (const auto& c : sortedCouriers(list))
        ids.append(c.id);
    // Plain character order: "á" sorts after "z"; equal names keep their order.
    EXPECT_EQ(ids, QStringList({"3", "4", "2", "5", "6", "7", "1"}));
}

TEST(SettingsRules, CourierCostsAndIds)
{
    // Costs are held between 0 and 999999: -3 becomes 0 and 1e12 becomes 999999.
    const struct {
        double typed;
        double stored;
    } cases[] = {{12.34, 12.34}, {0, 0}, {-3, 0}, {999999, 999999}, {1e12, 999999}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(clampCourierCost(c.typed), c.stored) << c.typed;
    EXPECT_TRUE(newCourierId().startsWith(QStringLiteral("courier_")));
}

// The copy is named from the prefix, the number passed in and the picked file's extension with its
// case kept. A dot in a folder name or at the start of the file name makes no extension, so
// "/x/.hidden" gets "jpg" like a file without one.
TEST(SettingsRules, PickedImagesKeepTheirExtension)
{
    const struct {
        const char* picked;
        const char* name;
    } cases[] = {{"/x/foto.PNG", "loja_logo_42.PNG"}, {"/x/foto", "loja_logo_42.jpg"}, {"/x/a.b/foto.webp", "loja_logo_42.webp"},
                 {"/x/.hidden", "loja_logo_42.jpg"}};
    for (const auto& c : cases)
        EXPECT_EQ(pickedImageDestination(QStringLiteral("/docs"), QStringLiteral("loja_logo_"), QString::fromUtf8(c.picked), 42),
                  QStringLiteral("/docs/") + QString::fromUtf8(c.name))
            << c.picked;
}

// A store without a name of its own is named in the chosen language; a name of its own shows as written.
TEST(SettingsRules, AStoreWithoutANameIsNamedInTheChosenLanguage)
{
    struct Case {
        const char* language;
        std::optional<QString> stored;
        QString shown;
    } cases[] = {
        {"pt_BR", std::nullopt, QStringLiteral("Loja Mesavo")},
        {"en", std::nullopt, QStringLiteral("Mesavo Store")},
        {"es", QStringLiteral("   "), QStringLiteral("Tienda Mesavo")},
        {"fr", QString(), QStringLiteral("Boutique Mesavo")},
        {"en", QStringLiteral("  Cantina da Praça "), QStringLiteral("Cantina da Praça")},
    };
    for (const auto& c : cases) {
        // Every row gets a fresh folder, so no name from an earlier row is left behind. Declared
        // before the store, it is destroyed after it.
        mesavo::test::TempDataDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
        // A row without a value leaves the key unset, which is a separate case from storing an
        // empty or blank name.
        if (c.stored)
            store.setString(QString::fromLatin1(kStoreNameKey), *c.stored);
        const auto l10n = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.language)));
        EXPECT_EQ(shownStoreName(store, *l10n), c.shown) << c.language;
        // The business form opens on the same name; the store page, which has no default, on none.
        EXPECT_EQ(loadStoreProfile(store, l10n.get()).name, c.stored && !c.stored->trimmed().isEmpty() ? *c.stored : c.shown)
            << c.language;
        // Without texts there is no default to fall back on, so the stored value comes back as it
        // is, even "   ".
        EXPECT_EQ(loadStoreProfile(store, nullptr).name, c.stored.value_or(QString())) << c.language;
    }
}

TEST(SettingsRules, ARemovedImageIsDeletedOnlyWhenTheSavedKeyNoLongerNamesIt)
{
    mesavo::test::TempDataDir dir;
    setApplicationDocumentsFolder(dir.path());
    auto make = [&dir](const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        return path;
    };
    const QString logo = make(QStringLiteral("loja_logo_1.png"));
    const QString other = make(QStringLiteral("loja_logo_2.png"));
    // This file lies in the same folder as the logos, so it is its name and not its place that
    // protects it below.
    const QString foreign = make(QStringLiteral("prefs_copy.png"));
    // Not removed: a new pick keeps the earlier copy.
    deleteRemovedImage(logo, false, other);
    EXPECT_TRUE(QFile::exists(logo));
    // Removed but still named (the user picked the same file back): kept.
    deleteRemovedImage(logo, true, logo);
    EXPECT_TRUE(QFile::exists(logo));
    // Removed and no longer named: deleted.
    deleteRemovedImage(logo, true, std::nullopt);
    EXPECT_FALSE(QFile::exists(logo));
    // A path that is not one of the program's assets (from a restored backup) is never deleted.
    deleteRemovedImage(foreign, true, std::nullopt);
    EXPECT_TRUE(QFile::exists(foreign));
    setApplicationDocumentsFolder(QString());
}

TEST(SettingsRules, ACoverAboveOneAndAHalfMegabytesIsRefusedBeforeCopying)
{
    // The picks have a folder of their own, so that counting the files in docs counts the copies
    // alone.
    mesavo::test::TempDataDir docs;
    mesavo::test::TempDataDir picks;
    setApplicationDocumentsFolder(docs.path());
    auto make = [&picks](const QString& name, qint64 size) {
        const QString path = picks.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    };
    // The limit itself is accepted; one byte more is refused.
    const QString exact = make(QStringLiteral("exact.jpg"), kCoverMaxBytes);
    const QString over = make(QStringLiteral("over.jpg"), kCoverMaxBytes + 1);
    const QString copy = copyPickedImage(exact, true);
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("loja_cover_")));
    EXPECT_EQ(QFileInfo(copy).size(), kCoverMaxBytes);
    EXPECT_THROW(copyPickedImage(over, true), std::runtime_error);
    // One file is still the copy of exact.jpg. The refused cover left nothing behind, not even a
    // partial file.
    EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files).size(), 1);
    // The logo has no size limit.
    EXPECT_NO_THROW(copyPickedImage(over, false));
    setApplicationDocumentsFolder(QString());
}

} // namespace
} // namespace mesavo::settings
