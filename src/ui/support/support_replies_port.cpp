/*
 * Connects the orders board to the support reply-attention controller: its change signal is passed
 * on, and pending replies and identity are read from the controller at each call, so no copy here
 * can go stale.
 */
#include "support/support_replies_port.h"

#include "kit/detached_task.h"
#include "support/tickets/support_reply_attention.h"

namespace mesavo::ui {

ControllerSupportRepliesPort::ControllerSupportRepliesPort(support::SupportReplyAttentionController& controller)
    : m_controller(controller)
{
    connect(&m_controller, &support::SupportReplyAttentionController::changed, this, &OrdersSupportRepliesPort::changed);
}

void ControllerSupportRepliesPort::startSilently() { startDetached(m_controller.startSilently(), "[Suporte] respostas"); }

QList<SupportTicket> ControllerSupportRepliesPort::pendingReplies() const { return m_controller.pendingReplies(); }

// Empty when the controller has no identity; otherwise only its uid and e-mail are carried over.
std::optional<SupportReplyIdentity> ControllerSupportRepliesPort::identity() const
{
    const auto identity = m_controller.identity();
    if (!identity)
        return std::nullopt;
    return SupportReplyIdentity{identity->uid, identity->email};
}

} // namespace mesavo::ui
