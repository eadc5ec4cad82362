/*
 * Fills the struct of callbacks through which the orders page gets the screens, sheets and
 * services around it. Most entries are lambdas that build their widget only when the page calls
 * them, moving the page's inputs and callbacks into the options of the screen. They hold the scope
 * by address, so it must outlive every copy of the struct. The two waiter team entries stay empty
 * without a LAN host service and have to be tested before a call. The default progress strip for
 * imported online orders is built here as well.
 */
#include "orders/orders_page_neighbours.h"

#include "cloud/cloud_app.h"
#include "items/add_item_flow.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "online/online_menu_screen.h"
#include "online/online_orders_board_port.h"
#include "orders/board/orders_board_model.h"
#include "server/waiter_team_setup_sheet.h"
#include "server/waiter_team_status_card.h"
#include "settings/config_screen.h"
#include "settings/sections/store_settings_screen.h"
#include "setup/operational_alerts_sheet.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_placeholder_page.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "support/company/company_profile_screen.h"
#include "support/support_replies_port.h"
#include "support/tickets/support_ticket_detail_screen.h"
#include "support/tickets/support_reply_attention.h"
#include "ticket/order_ticket_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

QWidget* OrdersOnlinePort::orderProgress(const GenericOrderPtr& order, QWidget* parent)
{
    // A null order gives no strip, so the caller must check the result before placing it. The
    // status is read once, while the strip is built; a later status needs a new strip.
    if (!order)
        return nullptr;
    auto* strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("desktop-order-online-progress"));
    strip->setAttribute(Qt::WA_StyledBackground);
    const QColor teal(0x00, 0x96, 0x88);
    // The object name selector keeps the tint and border on the strip itself; without it the child
    // labels would inherit the rule and draw boxes of their own. Alpha runs to 255 here, so 20 is
    // a tint of about 8% and 70 a border of about 27%.
    strip->setStyleSheet(QStringLiteral("#desktop-order-online-progress { background: rgba(0, 150, 136, 20);"
                                        " border: 1px solid rgba(0, 150, 136, 70); border-radius: 8px; }"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    row->addWidget(new IconLabel(MaterialIcon::publicGlobe, 15, teal, strip));
    // The status comes from the online service: plain text, one line.
    auto* text = new ElidedLabel(OrdersBoardModel::onlineProgressText(order->onlineStatus), strip);
    text->setObjectName(QStringLiteral("desktop-order-online-progress-text"));
    text->setTextFormat(Qt::PlainText);
    // darker(130) divides the brightness by 1.3, so the green part of the teal falls from 150 to
    // about 115 and the text stands out against the pale tint.
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600; background: transparent; border: none;")
                            .arg(teal.darker(130).name()));
    row->addWidget(text, 1);
    return strip;
}

OrdersPageNeighbours ordersPageNeighbours(const DesktopPageContext& context)
{
    // The lambdas below copy this address, not the scope, and run long after this function has
    // returned.
    const DesktopScope* scope = &context.scope;
    OrdersPageNeighbours n;
    n.ticket = [scope](OrdersTicketInputs in, QWidget* parent) -> QWidget* {
        OrderTicketScreen::Options options;
        options.order = std::move(in.order);
        options.loadItems = std::move(in.items);
        options.onChanged = std::move(in.onChanged);
        options.customers = std::move(in.customers);
        options.couriers = std::move(in.couriers);
        options.desktopMode = in.desktop;
        options.showBackToOrders = in.fullPage;
        options.onClose = std::move(in.onClose);
        options.onToggleOrderOpen = std::move(in.onToggleOpen);
        options.onAddItemRequested = std::move(in.onOpenCatalog);
        // Read when a ticket is built, so a ticket opened later uses the printing service set at
        // that time.
        options.printDependencies = scope->services.printing;
        return new OrderTicketScreen(*scope, std::move(options), parent);
    };
    n.itemCatalog = [scope](OrdersCatalogInputs in, QWidget* parent) -> QWidget* {
        AddItemFlow::Options options;
        options.desktopMode = true;
        options.onItemAdded = std::move(in.onItemAdded);
        options.onClose = std::move(in.onClose);
        options.catalogDensity = in.density;
        options.onCatalogDensityChanged = std::move(in.onDensityChanged);
        return new AddItemFlow(*scope, std::move(options), parent);
    };
    // Copied right now, unlike the printing service above: a form put into the scope later is not
    // seen by this struct.
    n.courierForm = scope->services.courierForm;
    // Checked once, while the struct is filled. If either is null, both entries stay empty, and
    // calling an empty std::function throws.
    if (scope->services.lanHost && scope->services.lanHost->hostService()) {
        n.openWaiterTeamSheet = [scope](QWidget* parent) {
            startDetached(showWaiterTeamSetupSheet(parent, *scope, LanAdminContext::fromScope(*scope)), "[PEDIDOS] Equipe:");
        };
        // The sheet opener is copied into this lambda, because n is a local that is about to be
        // returned. It must therefore be assigned first, or the copy would be empty.
        n.waiterTeamCard = [scope, open = n.openWaiterTeamSheet](QWidget* parent) -> QWidget* {
            auto* card = new WaiterTeamStatusCard(*scope, LanAdminContext::fromScope(*scope), {}, parent);
            QPointer<WaiterTeamStatusCard> guard(card);
            // The window is looked up on the click, not when the card is built, since the card may
            // be moved into another window in between.
            card->setOnOpen([guard, open] {
                if (guard)
                    open(guard->window());
            });
            return card;
        };
    }
    n.openOperationalAlerts = [scope](QWidget* parent, OperationalAlertsSummary summary, OperationalAlertActions actions) {
        OperationalAlertsSheet::show(parent, scope->l10n, std::move(summary), std::move(actions));
    };
    n.supportReplies = std::make_shared<ControllerSupportRepliesPort>(support::SupportReplyAttentionController::instance());
    n.online = makeOnlineOrdersBoardPort(scope);
    n.pushedPage = [scope](OrdersPushedPage page, QWidget* parent) -> QWidget* {
        switch (page) {
        case OrdersPushedPage::onlineMenu: {
            // Over the board's own page stack, with the board's company-account and store-data pages.
            OnlinePageHost host;
            host.pushPage = [](QWidget* from, QString title, QWidget* content) { return pushPage(from, std::move(title), content); };
            // Pages opened from inside the online menu are built without a parent and handed to
            // pushPage; the pages this switch returns get the caller's parent instead.
            host.openCompanyAccount = [scope](QWidget* from) {
                return pushPage(from, QString(), new CompanyProfileScreen(*scope, CompanyProfileScreen::Options{}, nullptr));
            };
            host.openBusiness = [scope](QWidget* from) {
                return pushPage(from, QString(),
                                new StoreSettingsScreen(*scope, nullptr, companyStoreProfilePushes(cloud::CloudApp::instance(), scope->store)));
            };
            return new OnlineMenuScreen(scope->state, scope->store, std::move(host), parent);
        }
        case OrdersPushedPage::companyAccount:
            return new CompanyProfileScreen(*scope, CompanyProfileScreen::Options{}, parent);
        case OrdersPushedPage::storeData:
            return new StoreSettingsScreen(*scope, parent, companyStoreProfilePushes(cloud::CloudApp::instance(), scope->store));
        case OrdersPushedPage::settingsLocalNetwork:
            return makeSettingsHubPage(*scope, QStringLiteral("local_network"), QStringLiteral("garcom"), parent);
        case OrdersPushedPage::supportConversation:
            // The enum value carries neither ticket nor identity, so only a general page can be
            // shown here. The supportConversation entry below receives both and opens the ticket
            // itself.
            return new DesktopPlaceholderPage(scope->l10n, scope->l10n.settingsSupportTitle(), MaterialIcon::supportAgent,
                                              scope->l10n.supportConversationsPlaceholder(), parent);
        }
        // Reached only by a value outside the enum. The switch has no default, which lets
        // compilers warn when a new page is added without a case.
        return nullptr;
    };
    n.supportConversation = [scope](const SupportTicket& ticket, const SupportReplyIdentity& identity, QWidget* parent) -> QWidget* {
        return new SupportTicketDetailScreen(scope->l10n, ticket, identity.userId, identity.email, {}, parent);
    };
    return n;
}

} // namespace mesavo::ui
