/*
 * Joins the shell's support port to the controller it owns, passing calls straight down and
 * changes straight up, and puts the question about leaving to the page last given to
 * setShownPage().
 */
#include "support/desktop/desktop_support_service.h"

#include "kit/detached_task.h"
#include "support/desktop/desktop_support_controller.h"
#include "support/desktop/desktop_support_page.h"

namespace mesavo::ui {

DesktopSupportService::DesktopSupportService(std::unique_ptr<support::DesktopSupportController> controller)
    : m_controller(std::move(controller))
{
    connect(m_controller.get(), &support::DesktopSupportController::changed, this, &SupportPort::changed);
}

DesktopSupportService::DesktopSupportService() : DesktopSupportService(std::make_unique<support::DesktopSupportController>()) {}

DesktopSupportService::~DesktopSupportService()
{
    // Disposed here, while the service is still whole; the unique_ptr deletes the controller only
    // after this body.
    m_controller->dispose();
}

void DesktopSupportService::setShownPage(DesktopSupportPage* page)
{
    m_page = page;
}

void DesktopSupportService::start()
{
    m_controller->start();
}

void DesktopSupportService::reload()
{
    startDetached(m_controller->reload(), "[SUPORTE] Recarregar:");
}

int DesktopSupportService::unread() const
{
    return m_controller->unread();
}

QCoro::Task<bool> DesktopSupportService::confirmLeave()
{
    QPointer<DesktopSupportPage> page = m_page;
    // With no page there is no conversation to lose, so leaving is allowed.
    if (!page)
        co_return true;
    auto ask = page->confirmLeave();
    const bool answer = co_await std::move(ask);
    co_return answer;
}

} // namespace mesavo::ui
