#pragma once

#include "settings/app_version_info.h"
#include "settings/version_notes_catalog.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class SettingsGrid;

// What is new in the installed version and the earlier versions, from the built-in catalogue. A progress
// ring until the version is known (for good when it never is).
class VersionNotesScreen : public QWidget {
    Q_OBJECT
public:
    VersionNotesScreen(const AppLocalizations& l10n, settings::AppVersionLoader loader, QWidget* parent = nullptr,
                       settings::VersionNotesCatalog catalog = {});

    static int highlightColumnsFor(int width) { return width >= 700 ? 2 : 1; }
    bool loaded() const { return m_loaded; }

private:
    QCoro::Task<> load();
    void showNotes(const settings::AppVersionInfo& info);
    QWidget* hero(const settings::AppVersionInfo& info, const std::optional<settings::VersionNote>& note, QWidget* parent);
    QWidget* fallbackCard(const QString& version, QWidget* parent);
    QWidget* highlights(const settings::VersionNote& note, QWidget* parent);
    QWidget* historyCard(const settings::VersionNote& note, QWidget* parent);

    const AppLocalizations& m_l10n;
    settings::AppVersionLoader m_loader;
    settings::VersionNotesCatalog m_catalog;
    QVBoxLayout* m_root;
    QWidget* m_progress = nullptr;
    bool m_loaded = false;
};

} // namespace mesavo::ui
