#pragma once

class QWidget;

namespace mesavo::ui {

struct DesktopPageContext;

// The report screens that the hub opens but that live in their own work: one function per screen, each
// given the shell's page context.
struct ReportScreenFactories {
    static QWidget* dailySales(const DesktopPageContext& context, QWidget* parent);
    static QWidget* dailyBusinessSummary(const DesktopPageContext& context, QWidget* parent);
    static QWidget* deliveryCustomers(const DesktopPageContext& context, QWidget* parent);
    static QWidget* deliveryCourier(const DesktopPageContext& context, QWidget* parent);
    static QWidget* operatorPerformance(const DesktopPageContext& context, QWidget* parent);
    static QWidget* cashSessions(const DesktopPageContext& context, QWidget* parent);
};

} // namespace mesavo::ui
