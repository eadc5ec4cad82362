#pragma once

// The two editors of the online orders settings page over its one form: the delivery card "Entrega" and the
// opening hours card "Horários de atendimento". They edit the form in place; a change that adds or removes
// rows asks the page to rebuild, and the save buttons run the page's actions.

#include "online/online_orders_settings_form.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

struct OnlineOrdersCardActions {
    std::function<void()> rebuild;
    std::function<void()> save;
    std::function<void()> addException; // the hours card only
    QSet<int>* openWeekdays = nullptr;  // the hours card's opened rows, kept across rebuilds
};

class OnlineDeliveryCard : public QWidget {
    Q_OBJECT
public:
    OnlineDeliveryCard(const AppLocalizations& l10n, online::OnlineOrdersSettingsForm& form, OnlineOrdersCardActions actions, bool busy,
                       QWidget* parent = nullptr);
    void setBusy(bool busy);

private:
    online::OnlineOrdersSettingsForm& m_form;
    OnlineOrdersCardActions m_actions;
    QList<QPointer<QWidget>> m_busyControls;
    bool m_busy;
};

class OnlineHoursCard : public QWidget {
    Q_OBJECT
public:
    OnlineHoursCard(const AppLocalizations& l10n, online::OnlineOrdersSettingsForm& form, OnlineOrdersCardActions actions, bool busy,
                    QWidget* parent = nullptr);
    void setBusy(bool busy);

private:
    // The period is found afresh on every edit, so no reference into the form outlives a change of it.
    QWidget* periodEditor(const nlohmann::ordered_json& period, std::function<nlohmann::ordered_json*()> find,
                          std::function<void()> remove, QWidget* parent);

    const AppLocalizations& m_l10n;
    online::OnlineOrdersSettingsForm& m_form;
    OnlineOrdersCardActions m_actions;
    QList<QPointer<QWidget>> m_busyControls;
};

// A time field: digits only, the colon put in as they are typed, the caret at the end.
void bindOnlineTimeField(QLineEdit* field);

} // namespace mesavo::ui
