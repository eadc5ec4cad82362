#pragma once

#include "models/production_sector.h"
#include "printing/print_facade.h"
#include "printing/production_printer_settings_repository.h"
#include "printing/production_sectors_model.h"
#include "models/change_notifier.h"

#include <QFrame>
#include <QList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QTimer;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::ui {

// The settings section of the production sectors: add, rename, switch on and off, remove with a new
// destination for their categories, reorder by dragging, and the production printers (the default one and
// each sector's). The sectors live in the state; the printer choices in the production printer settings.
class ProductionSectorsSection : public QFrame {
    Q_OBJECT
public:
    // printing: what the printer list is read through; empty: the program's printers.
    ProductionSectorsSection(AppState& state, const AppLocalizations& l10n, PreferenceStore& store,
                             std::function<PrintDependencies()> printing = {}, QWidget* parent = nullptr);
    ~ProductionSectorsSection() override;

    // "__default__" in a sector's choice: the production default printer; never stored.
    static inline const QString kDefaultChoice = QStringLiteral("__default__");

    bool loading() const { return m_loading; }
    const ProductionPrinterSettings& settings() const { return m_settings; }
    ProductionSectorsModel& model() { return *m_model; }
    // The name dialog; none when cancelled.
    QCoro::Task<std::optional<QString>> askName(QString initial = {});
    QCoro::Task<> removeSector(ProductionSector sector);
    void saveSettings(const ProductionPrinterSettings& settings);
    // Moves a card as a drop does: the destination counted while the card is still in place.
    void dropSector(int from, int destination);

private:
    QCoro::Task<> load();
    void render();
    QWidget* sectorCard(const ProductionSector& sector, int row, QWidget* parent);
    void chooseSectorPrinter(const QString& sectorId, const QString& choice);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    ProductionPrinterSettingsRepository m_repository;
    std::function<PrintDependencies()> m_printing;
    ProductionPrinterSettings m_settings;
    QList<std::pair<QString, QString>> m_printers; // id, display name
    bool m_loading = true;
    ProductionSectorsModel* m_model = nullptr;
    QWidget* m_content = nullptr;
    QTimer* m_coalesce = nullptr;
    ChangeNotifier::ListenerId m_listener = 0;
};

} // namespace mesavo::ui
