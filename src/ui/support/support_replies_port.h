#pragma once

// The orders board's watch over new support replies, over the reply-attention controller.

#include "orders/orders_page_neighbours.h"

namespace mesavo::support {
class SupportReplyAttentionController;
}

namespace mesavo::ui {

class ControllerSupportRepliesPort : public OrdersSupportRepliesPort {
    Q_OBJECT
public:
    explicit ControllerSupportRepliesPort(support::SupportReplyAttentionController& controller);
    void startSilently() override;
    QList<SupportTicket> pendingReplies() const override;
    std::optional<SupportReplyIdentity> identity() const override;

private:
    support::SupportReplyAttentionController& m_controller;
};

} // namespace mesavo::ui
