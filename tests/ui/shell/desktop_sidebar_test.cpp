/*
 * Builds real sidebar widgets from a language catalogue and a list of destinations, then inspects
 * their child widgets by object name. One test covers layout: which section titles exist, how many
 * tiles there are and how wide the bar is in full and compact form. The other sends mouse and
 * enter events to a tile and checks that the sidebar only reports the press by signal, leaving the
 * selection as it was set before.
 */
#include "shell/desktop_sidebar.h"

#include "kit/desktop_fonts.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace mesavo::ui {
namespace {

std::unique_ptr<AppLocalizations> sidebarCatalogue(const char* locale)
{
    return lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(locale)));
}

// Looks the labels up by object name in a fixed key order, so the result doesn't prove their order
// on screen. A missing label is skipped, not returned as an empty string; a label that exists but
// is hidden would still be listed.
QStringList sectionTitles(const DesktopSidebar& sidebar)
{
    QStringList titles;
    for (const char* key : {"operation", "connectivity", "administration"}) {
        if (auto* label = sidebar.findChild<QLabel*>(QStringLiteral("desktop-nav-section-") + QLatin1String(key)))
            titles << label->text();
    }
    return titles;
}

TEST(DesktopSidebar, SectionsGroupTheTilesOnlyInTheFullForm)
{
    DesktopFonts::load(DesktopFonts::defaultFolder());
    const auto pt = sidebarCatalogue("pt_BR");
    const auto en = sidebarCatalogue("en");
    struct Case {
        // Held by reference, so the catalogues must outlive the table and the sidebars built from
        // it.
        const AppLocalizations& l10n;
        QList<DesktopNavigationDestination> destinations;
        bool compact;
        QStringList titles;
    } cases[] = {
        {*pt, desktopDestinations(*pt, 0), false, {"OPERAÇÃO", "CONECTIVIDADE", "ADMINISTRAÇÃO"}},
        {*pt, desktopDestinations(*pt, 0), true, {}},
        // A section without destinations takes no space and shows no title.
        {*pt, desktopDestinations(*pt, 0).mid(0, 4), false, {"OPERAÇÃO"}},
        {*en, desktopDestinations(*en, 0), false, {"OPERATION", "CONNECTIVITY", "ADMINISTRATION"}},
    };
    for (const auto& c : cases) {
        DesktopSidebar sidebar(c.l10n);
        sidebar.setDestinations(c.destinations);
        sidebar.setCompact(c.compact);
        // Passing the current width back changes only the height, so the width checked below is
        // still the one that setCompact left.
        sidebar.resize(sidebar.width(), 900);
        sidebar.show();
        EXPECT_EQ(sectionTitles(sidebar), c.titles);
        // Tiles don't depend on titles: the compact case expects no titles but every tile, and the
        // mid(0, 4) case expects four tiles under one title.
        EXPECT_EQ(sidebar.findChildren<DesktopNavigationTile*>().size(), c.destinations.size());
        EXPECT_EQ(sidebar.width(), c.compact ? DesktopSidebar::kCompactWidth : DesktopSidebar::kFullWidth);
    }
}

TEST(DesktopSidebar, PressesGoBackToTheShellAndHoverTouchesOnlyTheHoveredTile)
{
    const auto pt = sidebarCatalogue("pt_BR");
    for (bool compact : {false, true}) {
        DesktopSidebar sidebar(*pt);
        sidebar.setDestinations(desktopDestinations(*pt, 0));
        sidebar.setCompact(compact);
        sidebar.setSelectedIndex(0);
        sidebar.resize(sidebar.width(), 900);
        sidebar.show();
        // The spies start after the setup, so a signal sent by setSelectedIndex(0) would not be
        // counted as a press.
        QSignalSpy selected(&sidebar, &DesktopSidebar::destinationSelected);
        QSignalSpy switched(&sidebar, &DesktopSidebar::switchModeRequested);
        auto* tile = sidebar.findChild<DesktopNavigationTile*>(QStringLiteral("desktop-nav-4"));
        QTest::mouseClick(tile, Qt::LeftButton);
        // Stops the test here on a wrong count, because first() below needs a recorded signal.
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().first().toInt(), 4);
        EXPECT_FALSE(tile->isSelected()); // the shell decides what is shown
        QTest::mouseClick(sidebar.findChild<QWidget*>(QStringLiteral("desktop-switch-mode")), Qt::LeftButton);
        EXPECT_EQ(switched.size(), 1);

        // sendEvent delivers at once, so the hover state can be read on the next line without
        // running the event loop or moving the real pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(tile, &enter);
        EXPECT_TRUE(tile->isHovered());
        EXPECT_FALSE(tile->isSelected());
        // Tile 0 keeps the selection through both the click on tile 4 and the hover.
        EXPECT_TRUE(sidebar.findChild<DesktopNavigationTile*>(QStringLiteral("desktop-nav-0"))->isSelected());
        if (compact) {
            EXPECT_EQ(tile->toolTip(), QStringLiteral("Servidor local"));
        }
    }
}

} // namespace
} // namespace mesavo::ui
