#pragma once

#include "models/change_notifier.h"
#include "settings/app_version_info.h"
#include "settings/settings_sections.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The system settings: interface language and point-of-sale currency, the cash reminders, the version and
// its release notes, the order deletion switches, the closed-order retention and the data reset. A view of
// the state, redrawn on its notifications.
class SystemConfigSection : public QFrame {
    Q_OBJECT
public:
    struct Deps {
        settings::AppVersionLoader versionLoader; // empty: the build's own
        // Opens the store page for a review; empty: the review service over the store's links.
        std::function<QCoro::Task<bool>()> openStoreListing;
    };

    SystemConfigSection(const SettingsSectionContext& context, QWidget* parent = nullptr, Deps deps = {});
    ~SystemConfigSection() override;

    static const QList<std::optional<QString>>& languageChoices();
    static const QList<std::optional<QString>>& currencyChoices();
    static const QList<int>& retentionChoices();
    static QString languageLabel(const AppLocalizations& l10n, const std::optional<QString>& code);
    static QString currencyLabel(const AppLocalizations& l10n, const std::optional<QString>& code);
    // The texts of the reset dialog by scope: title, message, confirm label.
    static QStringList resetTexts(const AppLocalizations& l10n, const QString& scope);
    static QString resetSuccessText(const AppLocalizations& t, const QString& scope);

    QCoro::Task<> setLocale(std::optional<QString> code);
    QCoro::Task<> setCurrency(std::optional<QString> code);
    QCoro::Task<> showClearDataDialog(QString scope);
    QCoro::Task<> openVersionNotes();
    QCoro::Task<> openStoreReview();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildDesktop();
    QWidget* buildList();
    QWidget* localizationBlock(QWidget* parent, bool desktop);
    QWidget* toggleRow(const QString& name, MaterialIcon icon, const QString& title, const QString& text, bool value,
                       std::function<void(bool)> change, QWidget* parent);
    QWidget* retentionBlock(QWidget* parent);
    QWidget* versionBlock(QWidget* parent, bool desktop);
    QWidget* dangerZone(QWidget* parent, bool desktop);
    QWidget* reviewCard(QWidget* parent);
    void placeByWidth();
    QCoro::Task<> loadVersion(QPointer<QLabel> line);

    SettingsSectionContext m_context;
    Deps m_deps;
    ChangeNotifier::ListenerId m_listener = 0;
    bool m_queued = false;
    QBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
    QBoxLayout* m_topRow = nullptr;      // desktop: localization beside the reminders from 900 up
    QBoxLayout* m_dangerRow = nullptr;   // list: the two outlined buttons on one line from 300 up
    QBoxLayout* m_reviewRow = nullptr;   // list: the review button beside its texts from 380 up
    std::optional<settings::AppVersionInfo> m_version;
};

} // namespace mesavo::ui
