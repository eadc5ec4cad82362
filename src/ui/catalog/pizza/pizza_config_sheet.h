#pragma once

#include "catalog/pizza/pizza_config_draft.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// The pizza configuration in four steps (sizes and rule, flavours, borders, extras with a review); saving
// hands the configuration back and stores nothing.
class PizzaConfigSheet : public QWidget {
    Q_OBJECT
public:
    PizzaConfigSheet(AppState& state, const AppLocalizations& l10n, const std::optional<PizzaCategoryConfig>& config,
                     const QString& productName, QWidget* parent = nullptr);

    catalog::PizzaConfigDraft& draft() { return m_draft; }
    void refresh();
    // The footer's right button.
    void next();
    void save();

Q_SIGNALS:
    void saved(PizzaCategoryConfig config);
    void dismissed();

private:
    QWidget* buildStepBody(QWidget* parent);
    QWidget* buildEntitySection(const QString& key, const QString& title, const QString& subtitle, const QString& addLabel,
                                bool canAdd, std::function<void()> onAdd, const QList<std::pair<QString, QString>>& rows,
                                const QStringList& ids, std::function<void(QString)> onEdit,
                                std::function<void(QString)> onDelete, QWidget* parent);
    QCoro::Task<> addOrEditSize(std::optional<PizzaVariation> initial);
    QCoro::Task<> addOrEditFlavor(std::optional<PizzaFlavor> initial);
    QCoro::Task<> addOrEditBorder(std::optional<PizzaBorderOption> initial);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    catalog::PizzaConfigDraft m_draft;
    QLabel* m_price;
    QList<QLabel*> m_stepChips;
    QLabel* m_stepTitle;
    QLabel* m_stepDescription;
    QVBoxLayout* m_bodyHolder;
    QWidget* m_body = nullptr;
    QLabel* m_hint;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_save;
};

// Opens the sheet over the parent's window; completes with the saved configuration, none when dismissed.
QCoro::Task<std::optional<PizzaCategoryConfig>> showPizzaProductConfigDialog(QWidget* parent, AppState& state,
                                                                           const AppLocalizations& l10n,
                                                                           std::optional<PizzaCategoryConfig> config,
                                                                           QString productName);

// The size editor and the flavour or border editor, each in its own sheet; none when cancelled.
QCoro::Task<std::optional<PizzaVariation>> showPizzaVariationEditor(QWidget* parent, AppState& state,
                                                                    const AppLocalizations& l10n, int newSortOrder,
                                                                    std::optional<PizzaVariation> initial);
// Prices in the order of sizes; the caller builds the flavour or border from them.
struct PizzaPriceEntryInput {
    QString name;
    QList<double> prices;
};
QCoro::Task<std::optional<PizzaPriceEntryInput>> showPizzaPriceEntryEditor(QWidget* parent, AppState& state,
                                                                           const AppLocalizations& l10n, QString entryLabel,
                                                                           QString title, QList<PizzaVariation> sizes,
                                                                           std::optional<PizzaPricedOption> initial);

} // namespace mesavo::ui
