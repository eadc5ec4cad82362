#pragma once

// The shell's support service: owns the desktop support controller for the shell's life, forwards its
// start, reloads, unread count and changes, and asks the support page while one is shown whether its
// conversation may be left.

#include "shell/ports/desktop_ports.h"

#include <QPointer>
#include <memory>

namespace mesavo::support {
class DesktopSupportController;
}

namespace mesavo::ui {

class DesktopSupportPage;

class DesktopSupportService : public SupportPort {
    Q_OBJECT
public:
    explicit DesktopSupportService(std::unique_ptr<support::DesktopSupportController> controller);
    // Over the program's cloud app and store.
    DesktopSupportService();
    ~DesktopSupportService() override;

    void start() override;
    void reload() override;
    int unread() const override;
    QCoro::Task<bool> confirmLeave() override;

    support::DesktopSupportController& controller() const { return *m_controller; }
    // The page shown now; it goes by itself when the page does.
    void setShownPage(DesktopSupportPage* page);

private:
    std::unique_ptr<support::DesktopSupportController> m_controller;
    QPointer<DesktopSupportPage> m_page;
};

} // namespace mesavo::ui
