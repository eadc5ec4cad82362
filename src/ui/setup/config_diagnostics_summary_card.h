#pragma once

#include "settings/settings_sections.h"
#include "setup/diagnostics_order.h"

#include <QFrame>
#include <functional>
#include <optional>

namespace mesavo::ui {

struct DesktopScope;

// The store's to-do box at the top of the settings hub: counters, up to two shortcuts (finish the setup,
// the most urgent setting), the three most urgent items and a link to the diagnostics screen. It shows the
// hub's run and never starts one; with nothing to show it takes no space.
class ConfigDiagnosticsSummaryCard : public QFrame {
    Q_OBJECT
public:
    using OpenSection = std::function<void(QString group, std::optional<QString> target)>;

    ConfigDiagnosticsSummaryCard(const DesktopScope& scope, const SettingsDiagnosticsRun& run, std::function<void()> refresh,
                                 OpenSection openSection, QWidget* parent = nullptr);

    const setup::SummaryCardPlan& plan() const { return m_plan; }
    bool isShown() const { return m_plan.visible; }

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildShortcuts();
    QWidget* shortcutChip(const QString& name, const QString& title, MaterialIcon icon, const QColor& color,
                          std::function<void()> action, QWidget* parent);
    QWidget* compactPendingTile(const DiagnosticResult& result, QWidget* parent);
    QString reviewShortcutTitle(DiagnosticStatus status) const;
    void openWizard();
    void openDiagnostics();

    const DesktopScope& m_scope;
    setup::SummaryCardPlan m_plan;
    std::function<void()> m_refresh;
    OpenSection m_openSection;
};

} // namespace mesavo::ui
