#pragma once

#include "cash/cash_reminder_service.h"

#include <QFrame>
#include <QTime>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// The cash reminder settings; every change is stored at once and re-synchronises the open session's
// reminders. desktop only changes the frame.
class CashReminderSettingsCard : public QFrame {
    Q_OBJECT
public:
    using TimePicker = std::function<QCoro::Task<std::optional<QTime>>(QWidget* parent, QTime initial)>;

    CashReminderSettingsCard(bool desktop, AppState& state, const AppLocalizations& l10n,
                             std::shared_ptr<CashReminderService> service = CashReminderService::instance(),
                             QWidget* parent = nullptr);

    const std::optional<CashReminderSettings>& settings() const { return m_settings; }
    bool isSaving() const { return m_saving; }
    void setTimePicker(TimePicker picker) { m_pickTime = std::move(picker); }

    QCoro::Task<> load();
    QCoro::Task<> save(CashReminderSettings settings);
    QCoro::Task<> chooseClosingTime();

    // Open orders of the session: its own, and those without a session created since it opened.
    static int openOrdersOf(const AppState& state, const CashSession& session);

private:
    void render();

    AppState& m_state;
    const AppLocalizations& m_l10n;
    std::shared_ptr<CashReminderService> m_service;
    std::optional<CashReminderSettings> m_settings;
    bool m_saving = false;
    TimePicker m_pickTime;
    QWidget* m_content = nullptr;
};

} // namespace mesavo::ui
