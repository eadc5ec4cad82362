#pragma once

#include "shell/ports/desktop_ports.h"

#include <functional>

namespace mesavo::ui {

struct DesktopScope;

// Opens the order ticket to correct an order of the cash closing: a full page over the caller in the narrow
// layout, without couriers or customers. Completes when the page closes.
class TicketOrderCorrection final : public OrderCorrectionPort {
public:
    // The program's scope once the frame has made it; none before (nothing opens then).
    using ScopeProvider = std::function<const DesktopScope*()>;
    explicit TicketOrderCorrection(ScopeProvider scope) : m_scope(std::move(scope)) {}

    QCoro::Task<void> open(QWidget* parent, GenericOrderPtr order, ItemsProvider itemsProvider,
                           std::function<void()> changed) override;

private:
    ScopeProvider m_scope;
};

} // namespace mesavo::ui
