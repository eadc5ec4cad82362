/*
 * Builds the shell's navigation list with labels from the given catalogue. Entries are found by
 * position, so their order must match DesktopDestinationIndex.
 */
#include "shell/desktop_navigation.h"

#include "l10n/app_localizations.h"

namespace mesavo::ui {

QList<DesktopNavigationDestination> desktopDestinations(const AppLocalizations& l10n, int unreadSupportTickets)
{
    using S = DesktopNavigationSection;
    // With 3 unread tickets the label comes from the counted text; 0 or a negative count gives the
    // plain one.
    const QString support = unreadSupportTickets > 0 ? l10n.desktopNavSupportUnread(unreadSupportTickets) : l10n.desktopNavSupport();
    return {
        {l10n.orders(), MaterialIcon::receiptLong, S::operation},
        {l10n.desktopNavCash(), MaterialIcon::pointOfSale, S::operation},
        {l10n.menu(), MaterialIcon::restaurantMenu, S::operation},
        {l10n.reports(), MaterialIcon::insertChart, S::operation},
        {l10n.desktopNavLocalServer(), MaterialIcon::router, S::connectivity},
        {l10n.desktopNavCompanyAccount(), MaterialIcon::businessCenter, S::administration},
        {l10n.settings(), MaterialIcon::settings, S::administration},
        {support, MaterialIcon::supportAgent, S::administration},
    };
}

} // namespace mesavo::ui
