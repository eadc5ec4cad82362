/*
 * Checks the catalogue of version notes: finding one by version, listing the history without the
 * running version, the parts an entry must have, and the choice of text by language. The catalogue
 * takes the localization as an argument of its calls, so one VersionNotesCatalog can answer in
 * several languages, as the last test does.
 */
#include "settings/version_notes_catalog.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo::settings {
namespace {

// The caller owns the texts and must keep the pointer while passing *t to the catalogue.
std::unique_ptr<AppLocalizations> catalogueFor(const char* locale)
{
    return lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(locale)));
}

// The version is compared as text, with no trimming, no "v" prefix removed and no partial match.
TEST(VersionNotesCatalog, FindsAVersionOnlyByItsExactText)
{
    const auto t = catalogueFor("pt_BR");
    VersionNotesCatalog catalog;
    const struct {
        const char* version;
        bool found;
    } cases[] = {{"1.7.19", true}, {"1.7.19 ", false}, {"v1.7.19", false}, {"1.7.2", false}, {"1.5.7", true}, {"", false}};
    for (const auto& c : cases) {
        const auto note = catalog.findByVersion(QString::fromLatin1(c.version), *t);
        EXPECT_EQ(note.has_value(), c.found) << c.version;
        if (note)
            EXPECT_EQ(note->version, QString::fromLatin1(c.version));
    }
    const auto newest = catalog.findByVersion(QStringLiteral("1.7.19"), *t);
    // Stops the test when the note is missing, because the lines below dereference it.
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->date, QDate(2026, 8, 29));
    EXPECT_EQ(newest->badge, QStringLiteral("Correcao importante"));
}

TEST(VersionNotesCatalog, HistoryLeavesOutTheRunningVersion)
{
    const auto t = catalogueFor("pt_BR");
    VersionNotesCatalog catalog;
    const auto history = catalog.historyExcluding(QStringLiteral("1.6.1"), *t);
    ASSERT_EQ(history.size(), 8);
    EXPECT_EQ(history.first().version, QStringLiteral("1.7.19"));
    EXPECT_EQ(history.last().version, QStringLiteral("1.5.7"));
    EXPECT_EQ(catalog.historyExcluding(QStringLiteral("9.9.9"), *t).size(), 9);
}

TEST(VersionNotesCatalog, EveryEntryHasHighlightsAndOnlyTheNewerOnesABadge)
{
    const auto t = catalogueFor("pt_BR");
    // A new entry without a badge has to be added here, or the comparison below fails for it.
    const QStringList withoutBadge{"1.6.0", "1.5.9", "1.5.8", "1.5.7"};
    for (const auto& note : VersionNotesCatalog().notes(*t)) {
        EXPECT_FALSE(note.highlights.isEmpty()) << note.version.toStdString();
        EXPECT_EQ(note.badge.has_value(), !withoutBadge.contains(note.version)) << note.version.toStdString();
        EXPECT_FALSE(note.title.isEmpty());
        EXPECT_FALSE(note.summary.isEmpty());
    }
}

// The language part decides, whatever its case or region, so "EN_gb" picks the English text. A
// language without a text, such as "de", and an empty locale pick the Portuguese one.
TEST(VersionNotesCatalog, PicksTheTextByTheCataloguesLanguage)
{
    const struct {
        const char* locale;
        const char* picked;
    } cases[] = {{"pt_BR", "pt"}, {"pt", "pt"}, {"en", "en"}, {"en_US", "en"}, {"EN_gb", "en"}, {"es", "es"},
                 {"fr_CA", "fr"}, {"de", "pt"}, {"", "pt"}};
    for (const auto& c : cases)
        EXPECT_EQ(VersionNotesCatalog::pick(QString::fromLatin1(c.locale), "en", "es", "fr", "pt"), QString::fromLatin1(c.picked))
            << c.locale;
}

TEST(VersionNotesCatalog, NewerEntriesCarryTheirOwnTextsAndOlderOnesFollowTheCatalogue)
{
    const struct {
        const char* locale;
        const char* badge1719;
        const char* badge168;
    } cases[] = {{"pt_BR", "Correcao importante", "Nova versão"},
                 {"en", "Important fix", "New version"},
                 {"es", "Correccion importante", "Nueva versión"},
                 // 1.6.8 reads in English in French.
                 {"fr", "Correction importante", "New version"}};
    VersionNotesCatalog catalog;
    for (const auto& c : cases) {
        const auto t = catalogueFor(c.locale);
        EXPECT_EQ(catalog.findByVersion(QStringLiteral("1.7.19"), *t)->badge, QString::fromUtf8(c.badge1719)) << c.locale;
        EXPECT_EQ(catalog.findByVersion(QStringLiteral("1.6.8"), *t)->badge, QString::fromUtf8(c.badge168)) << c.locale;
        // The title is compared with the localization's own text, so rewording a translation does
        // not break this check.
        EXPECT_EQ(catalog.findByVersion(QStringLiteral("1.6.1"), *t)->title, t->uiV161Headline()) << c.locale;
    }
}

} // namespace
} // namespace mesavo::settings
