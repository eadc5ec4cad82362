#pragma once

#include "kit/rounded_dialog.h"
#include "server/lan_admin_context.h"

#include <QCoroTask>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace mesavo {
class LanHostPort;
namespace lan {
class LocalNetPinStore;
class LocalNetService;
} // namespace lan
} // namespace mesavo

namespace mesavo::ui {

struct DesktopScope;

// The waiters' network set up from the orders screen: switches the host on and off (with its platform
// services, without the firewall step or a host bridge), edits the PIN, lists the steps, approves or
// refuses phones and manages the trusted devices. The PIN is stored only by Enter and by the start/stop
// button, never by closing.
class WaiterTeamSetupSheet : public RoundedDialog {
    Q_OBJECT
public:
    static constexpr int kSideBySideFrom = 760;

    WaiterTeamSetupSheet(const DesktopScope& scope, LanAdminContext context, QWidget* parent);

    bool sideBySide() const { return m_sideBySide; }
    // The width the body's cards get.
    int bodyWidth() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> loadPin();
    QCoro::Task<> savePin();
    QCoro::Task<> toggleServer();
    QCoro::Task<> approve(QString clientId);
    QCoro::Task<> changeTrustPeriod();
    void rebuild();
    void fitToWindow();

    const DesktopScope& m_scope;
    LanAdminContext m_context;
    lan::LocalNetService* m_service;
    mesavo::LanHostPort* m_broadcasts;
    std::shared_ptr<lan::LocalNetPinStore> m_pins;
    QLineEdit* m_pinField;
    std::optional<QString> m_loadedPin; // what the store held when the sheet opened; none when unreadable
    QScrollArea* m_scroll;
    QLabel* m_subtitle;
    bool m_sideBySide = true;
};

// Shows the sheet over the parent's window; completes when it closes.
QCoro::Task<> showWaiterTeamSetupSheet(QWidget* parent, const DesktopScope& scope, LanAdminContext context);

} // namespace mesavo::ui
