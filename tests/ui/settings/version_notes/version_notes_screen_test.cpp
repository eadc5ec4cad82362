/*
 * Checks which note the version notes screen shows for a given running version, and which entries
 * it lists as history. screen() hands it a loader that answers with the wanted version and build
 * 42, so the outcome does not depend on the installed app. Texts and cards are then read back by
 * object name. The expected texts and counts mirror the catalogue, so they must change along with
 * it.
 */
#include "../settings_ui_fixture.h"

#include "settings/settings_grid.h"
#include "settings/version_notes/version_notes_screen.h"

namespace mesavo::ui::test {
namespace {

class VersionNotesScreenTest : public SettingsUiFixture {
protected:
    VersionNotesScreen* screen(const QString& version, int width = 1000)
    {
        auto loader = [version]() -> QCoro::Task<std::optional<settings::AppVersionInfo>> {
            co_return settings::AppVersionInfo{version, QStringLiteral("42")};
        };
        auto* notes = place(new VersionNotesScreen(*l10n, loader), width);
        settle();
        return notes;
    }
    QString text(const char* name) const
    {
        auto* label = host.findChild<QLabel*>(QString::fromLatin1(name));
        // A missing label reads the same as an empty one, so tests for absence look for the widget
        // instead.
        return label ? label->text() : QString();
    }
    int historyCards() const
    {
        int n = 0;
        for (auto* w : host.findChildren<QWidget*>())
            n += w->objectName().startsWith(QStringLiteral("version-notes-history-")) ? 1 : 0;
        return n;
    }
};

TEST_F(VersionNotesScreenTest, TheRunningVersionsNoteAndTheOthersAsHistory)
{
    screen(QStringLiteral("1.7.19"));
    EXPECT_EQ(text("version-notes-version"), QStringLiteral("v1.7.19+42"));
    EXPECT_EQ(text("version-notes-badge"), QStringLiteral("Correcao importante"));
    EXPECT_EQ(text("version-notes-date"), QStringLiteral("29/08/2026"));
    EXPECT_EQ(historyCards(), 8);
    // The running version leads the page and must not appear a second time among the older ones.
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("version-notes-history-1.7.19")));
}

TEST_F(VersionNotesScreenTest, AVersionTheCatalogueLacksShowsThePlaceholder)
{
    screen(QStringLiteral("9.9.9"));
    EXPECT_EQ(text("version-notes-title"), QStringLiteral("Novidades desta versão em preparação"));
    EXPECT_EQ(text("version-notes-date"), QStringLiteral("Versão instalada"));
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("version-notes-badge")));
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("version-notes-fallback")));
    // No entry is taken out as the current one, so there is one card more than the 8 above.
    EXPECT_EQ(historyCards(), 9);
}

TEST_F(VersionNotesScreenTest, AnEntryWithoutBadgeShowsNoPill)
{
    screen(QStringLiteral("1.6.0"));
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("version-notes-badge")));
}

TEST_F(VersionNotesScreenTest, WaitsForTheVersionForGood)
{
    auto* notes = place(new VersionNotesScreen(*l10n, []() -> QCoro::Task<std::optional<settings::AppVersionInfo>> {
        // Without a version the screen must neither finish loading nor fall back to the
        // placeholder.
        co_return std::nullopt;
    }));
    settle();
    EXPECT_FALSE(notes->loaded());
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("version-notes-progress")));
}

TEST_F(VersionNotesScreenTest, HighlightsPairUpFrom700)
{
    EXPECT_EQ(VersionNotesScreen::highlightColumnsFor(699), 1);
    EXPECT_EQ(VersionNotesScreen::highlightColumnsFor(700), 2);
    screen(QStringLiteral("1.6.8"), 1000);
    auto* grid = host.findChild<SettingsGrid*>(QStringLiteral("version-notes-highlights"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->count(), 5);
    // Compared by the grid's own width, which can be less than the window's 1000.
    EXPECT_EQ(grid->columns(), VersionNotesScreen::highlightColumnsFor(grid->width()));
}

} // namespace
} // namespace mesavo::ui::test
