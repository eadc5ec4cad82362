/*
 * Turns a navigation index into the widget that fills the shell's work area. Each case returns its
 * finished page at once, while a destination whose service is absent leaves the switch with an
 * explanation and ends in the placeholder page. Pages reach back into the shell only through the
 * context's callbacks and the shared scope, so the objects behind that scope must outlive the
 * page.
 */
#include "shell/desktop_pages.h"

#include "cash/cash_register_screen.h"
#include "catalog/catalog_neighbours.h"
#include "catalog/page/catalog_page.h"
#include "l10n/app_localizations.h"
#include "orders/orders_page.h"
#include "orders/orders_page_neighbours.h"
#include "reports/hub/reports_screen.h"
#include "server/desktop_server_page.h"
#include "settings/config_screen.h"
#include "shell/desktop_identity.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_placeholder_page.h"
#include "support/company/company_profile_screen.h"
#include "support/desktop/desktop_support_page.h"
#include "support/desktop/desktop_support_service.h"
#include "support/identity/store_identity_service.h"

namespace mesavo::ui {

QWidget* buildDesktopPage(int index, const DesktopPageContext& context, QWidget* parent)
{
    // Only the title and icon for a placeholder are taken from this list, so the unread count is
    // left at 0 and the support title carries no number.
    const auto destinations = desktopDestinations(context.scope.l10n, 0);
    // The index must lie between 0 and kDestinationCount - 1, as at() does not accept a position
    // outside the list.
    const auto& destination = destinations.at(index);
    QString explanation;
    switch (index) {
    case kOrdersDestination:
        return new OrdersPage(context.scope, context.workspace, ordersPageNeighbours(context), parent);
    case kCashDestination:
        return new CashRegisterScreen(context.scope.state, context.scope.l10n, context.scope.services, parent);
    case kCatalogDestination:
        return new CatalogPage(context.scope.state, context.scope.l10n, context.scope.services, context.workspace,
                               catalogPageNeighbours(context.scope), parent);
    case kReportsDestination:
        return new ReportsScreen(context, parent);
    case kServerDestination:
        // The server page needs a running service object, not just a port: a port whose
        // hostService is null gets the placeholder too.
        if (context.scope.services.lanHost && context.scope.services.lanHost->hostService())
            return new DesktopServerPage(context.scope, LanAdminContext::fromScope(context.scope), parent);
        explanation = context.scope.l10n.desktopServerPlaceholder();
        break;
    case kCompanyDestination: {
        CompanyProfileScreen::Options options;
        options.desktopLayout = true;
        options.onExitSession = context.exitSession;
        return new CompanyProfileScreen(context.scope, std::move(options), parent);
    }
    case kSettingsDestination: {
        ConfigScreenOptions options;
        options.showDiagnostics = true;
        options.desktopMode = true;
        // The callback is copied out of the context, so it stays usable after the context is gone.
        // It may be empty, hence the test before the call.
        options.onOpenSupport = [select = context.selectDestination] {
            if (select)
                select(kSupportDestination);
        };
        // Reads the name on each call, so a renamed store shows its current name and not the one
        // in context.storeName. The store and catalogue are captured by reference.
        options.storeName = [&store = context.scope.store, &l10n = context.scope.l10n] { return desktopStoreName(store, l10n); };
        // Read only: opening the settings never makes a store id.
        try {
            options.storeId = support::StoreIdentityService(context.scope.store).readStoreId();
        } catch (const std::exception&) {
            // An unreadable id is treated as absent, so the settings page still opens.
            options.storeId.reset();
        }
        options.installationId = context.installId;
        return new ConfigScreen(context.scope, std::move(options), parent);
    }
    case kSupportDestination:
        // The cast gives null both for no support service and for one of another type; either way
        // the placeholder is shown.
        if (auto service = std::dynamic_pointer_cast<DesktopSupportService>(context.scope.services.support)) {
            DesktopSupportPage::Options options;
            options.onOpenCompanyAccount = [select = context.selectDestination] {
                if (select)
                    select(kCompanyDestination);
            };
            auto* page = new DesktopSupportPage(context.scope.l10n, service->controller(), std::move(options), parent);
            // The service is told about the page once it exists, so it knows which page is on
            // screen.
            service->setShownPage(page);
            return page;
        }
        explanation = context.scope.l10n.desktopSupportPlaceholder();
        break;
    }
    Q_UNUSED(context);
    auto* page = new DesktopPlaceholderPage(context.scope.l10n, destination.label, destination.icon, explanation, parent);
    return page;
}

} // namespace mesavo::ui
