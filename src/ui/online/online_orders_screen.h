#pragma once

// "Recebimento e horários": how the online ordering service treats this store. The form is filled once from
// the receiver's settings and again only after a save; each save button sends one settings request through
// the receiver, whose status text shows at the foot of the page.

#include "models/change_notifier.h"
#include "online/online_orders_settings_form.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
class PreferenceStore;
}
namespace mesavo::online {
class OnlineOrdersRuntime;
class OnlineOrdersService;
}

namespace mesavo::ui {

class OnlineDeliveryCard;
class OnlineHoursCard;

class OnlineOrdersScreen : public QWidget {
    Q_OBJECT
public:
    OnlineOrdersScreen(AppState& state, PreferenceStore& store, QWidget* parent = nullptr);
    ~OnlineOrdersScreen() override;

    const online::OnlineOrdersSettingsForm& form() const { return m_form; }
    bool loading() const { return m_loading; }
    int buildCount() const { return m_builds; }

Q_SIGNALS:
    void rebuilt();

private:
    QCoro::Task<> bindService();
    void serviceChanged(bool force = false);
    void rebuild();
    void applyBusy();
    bool busy() const;
    online::OnlineOrdersService* service() const;
    void loadProfileAddress();
    void startSave(QCoro::Task<> task, const char* what);
    QCoro::Task<> refillAfter(QCoro::Task<> sending, const char* failure);
    QCoro::Task<> saveReception(bool enabled);
    QCoro::Task<> closeNow();
    QCoro::Task<> resume();
    QCoro::Task<> saveSchedule();
    QCoro::Task<> saveDeliveryPricing();
    QCoro::Task<> addException();
    QWidget* closureBanner(const LocalDateTime& end);
    QWidget* pauseCard();
    QWidget* receivingCard();

    AppState& m_state;
    PreferenceStore& m_store;
    // The state's language when the page was made; a language switch builds the pages again.
    std::unique_ptr<AppLocalizations> m_l10n;
    online::OnlineOrdersSettingsForm m_form;
    online::OnlineOrdersRuntime* m_runtime = nullptr;
    online::OnlineOrdersService* m_service = nullptr;
    ChangeNotifier::ListenerId m_listener = 0;
    std::optional<QString> m_lastSignature;
    std::optional<QString> m_lastSettings;
    bool m_loading = true;
    int m_builds = 0;
    QSet<int> m_openWeekdays;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    QList<QPointer<QWidget>> m_busyControls;
    QPointer<OnlineDeliveryCard> m_delivery;
    QPointer<OnlineHoursCard> m_hours;
    QPointer<QLabel> m_status;
    QPointer<QProgressBar> m_progress;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mesavo::ui
