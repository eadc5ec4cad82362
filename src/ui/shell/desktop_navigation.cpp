#include "shell/desktop_navigation.h"

namespace mesavo::ui {

QList<DesktopNavigationDestination> desktopDestinations(int unreadSupportTickets)
{
    using S = DesktopNavigationSection;
    const QString support = unreadSupportTickets > 0
        ? QStringLiteral("Suporte (%1)").arg(unreadSupportTickets)
        : QStringLiteral("Suporte");
    return {
        {QStringLiteral("Pedidos"), MaterialIcon::receiptLong, S::operation},
        {QStringLiteral("Caixa"), MaterialIcon::pointOfSale, S::operation},
        {QStringLiteral("Cardápio"), MaterialIcon::restaurantMenu, S::operation},
        {QStringLiteral("Relatórios"), MaterialIcon::insertChart, S::operation},
        {QStringLiteral("Servidor local"), MaterialIcon::router, S::connectivity},
        {QStringLiteral("Conta da empresa"), MaterialIcon::businessCenter, S::administration},
        {QStringLiteral("Configurações"), MaterialIcon::settings, S::administration},
        {support, MaterialIcon::supportAgent, S::administration},
    };
}

} // namespace mesavo::ui
