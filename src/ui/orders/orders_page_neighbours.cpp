#include "orders/orders_page_neighbours.h"

#include "items/add_item_flow.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "orders/board/orders_board_model.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_placeholder_page.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// The ticket of the selected order until the ticket screen lands: its title, its total and a close button.
QWidget* ticketStandIn(const DesktopScope& scope, OrdersTicketInputs in, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("desktop-order-ticket-") + in.order->id);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                             .arg(panel->objectName(), theme::border.name()));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 16, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout();
    auto* title = new ElidedLabel(OrdersBoardModel::display(scope.l10n, *in.order), panel);
    title->setObjectName(QStringLiteral("desktop-order-ticket-title"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty(textRole::property, textRole::title);
    header->addWidget(title, 1);
    auto* close = new QToolButton(panel);
    close->setObjectName(QStringLiteral("desktop-order-ticket-close"));
    close->setProperty(variant::property, variant::icon);
    close->setIcon(makeIcon(MaterialIcon::close, theme::ink, 20));
    close->setToolTip(scope.l10n.close());
    header->addWidget(close);
    column->addLayout(header);
    const auto check = scope.state.evaluateGenericOrderFinancial(*in.order, in.items ? in.items() : QList<GenericOrderItem>());
    auto* total = new QLabel(QStringLiteral("TOTAL  ") + AppCurrency::formatOf(scope.state).format(check.grandTotal), panel);
    total->setTextFormat(Qt::PlainText);
    total->setObjectName(QStringLiteral("desktop-order-ticket-total"));
    total->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(theme::primary.name()));
    column->addWidget(total);
    auto* note = new QLabel(QStringLiteral("O ticket completo do pedido não está nesta versão."), panel);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
    column->addWidget(note);
    auto* actions = new QHBoxLayout();
    auto* addItems = new QPushButton(makeIcon(MaterialIcon::add, Qt::white, 18), QStringLiteral("Adicionar itens"), panel);
    addItems->setObjectName(QStringLiteral("desktop-order-ticket-add-items"));
    addItems->setProperty(variant::property, variant::filled);
    auto* toggle = new QPushButton(in.order->status == GenericOrderStatus::open ? scope.l10n.uiFecharPedido2()
                                                                                : scope.l10n.uiReabrirPedido(),
                                   panel);
    toggle->setObjectName(QStringLiteral("desktop-order-ticket-toggle"));
    toggle->setProperty(variant::property, variant::outlined);
    addItems->setVisible(in.order->status == GenericOrderStatus::open && in.onOpenCatalog);
    actions->addWidget(addItems);
    actions->addWidget(toggle);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);
    QObject::connect(close, &QToolButton::clicked, panel, [cb = in.onClose] { if (cb) cb(); });
    QObject::connect(toggle, &QPushButton::clicked, panel, [cb = in.onToggleOpen] { if (cb) cb(); });
    QObject::connect(addItems, &QPushButton::clicked, panel, [cb = in.onOpenCatalog] { if (cb) cb(); });
    return panel;
}

} // namespace

QWidget* OrdersOnlinePort::orderProgress(const GenericOrderPtr& order, QWidget* parent)
{
    if (!order)
        return nullptr;
    auto* strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("desktop-order-online-progress"));
    strip->setAttribute(Qt::WA_StyledBackground);
    const QColor teal(0x00, 0x96, 0x88);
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
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600; background: transparent; border: none;")
                            .arg(teal.darker(130).name()));
    row->addWidget(text, 1);
    return strip;
}

OrdersPageNeighbours ordersPageNeighbours(const DesktopPageContext& context)
{
    const DesktopScope* scope = &context.scope;
    OrdersPageNeighbours n;
    n.ticket = [scope](OrdersTicketInputs in, QWidget* parent) { return ticketStandIn(*scope, std::move(in), parent); };
    n.itemCatalog = [scope](OrdersCatalogInputs in, QWidget* parent) -> QWidget* {
        AddItemFlow::Options options;
        options.desktopMode = true;
        options.onItemAdded = std::move(in.onItemAdded);
        options.onClose = std::move(in.onClose);
        options.catalogDensity = in.density;
        options.onCatalogDensityChanged = std::move(in.onDensityChanged);
        return new AddItemFlow(*scope, std::move(options), parent);
    };
    n.courierForm = scope->services.courierForm;
    n.supportReplies = std::make_shared<OrdersSupportRepliesPort>();
    n.online = std::make_shared<OrdersOnlinePort>();
    n.pushedPage = [](OrdersPushedPage page, QWidget* parent) -> QWidget* {
        switch (page) {
        case OrdersPushedPage::onlineMenu:
            return new DesktopPlaceholderPage(QStringLiteral("Cardápio online"), MaterialIcon::restaurantMenu,
                                              QStringLiteral("O cardápio online será configurado aqui."), parent);
        case OrdersPushedPage::companyAccount:
            return new DesktopPlaceholderPage(QStringLiteral("Conta da empresa"), MaterialIcon::businessCenter,
                                              QStringLiteral("Os dados e a conta da empresa serão gerenciados aqui."), parent);
        case OrdersPushedPage::storeData:
            return new DesktopPlaceholderPage(QStringLiteral("Dados da loja"), MaterialIcon::store,
                                              QStringLiteral("Os dados da loja serão editados aqui."), parent);
        case OrdersPushedPage::settingsLocalNetwork:
            return new DesktopPlaceholderPage(QStringLiteral("Configurações"), MaterialIcon::settings,
                                              QStringLiteral("A rede local dos garçons será configurada aqui."), parent);
        case OrdersPushedPage::supportConversation:
            return new DesktopPlaceholderPage(QStringLiteral("Suporte"), MaterialIcon::supportAgent,
                                              QStringLiteral("As conversas com o suporte aparecerão aqui."), parent);
        }
        return nullptr;
    };
    return n;
}

} // namespace mesavo::ui
