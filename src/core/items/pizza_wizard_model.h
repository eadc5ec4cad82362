#pragma once

#include "items/item_line_rules.h"
#include "models/category.h"
#include "models/currency_format.h"
#include "models/pizza_category_config.h"
#include "models/pizza_selection.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

class AppLocalizations;

enum class PizzaWizardStep { size, flavors, border, finalize };

// What the operator chose in the wizard so far; everything shown is derived from it and the catalog.
struct PizzaChoices {
    std::optional<QString> size;
    QStringList flavors; // in the order picked
    std::optional<QString> border;
    PizzaWizardStep step = PizzaWizardStep::size;
    int direction = 1; // +1 after a forward step, -1 after a backward one
};

namespace pizza_wizard {

// A configuration the wizard can use: at least one active size and one active flavour.
bool usable(const std::optional<PizzaCategoryConfig>& config);
// size, flavors, border (only with an active border), finalize.
QList<PizzaWizardStep> stepsFor(const PizzaCategoryConfig& config);
// The step when it is among the steps, else the first.
PizzaWizardStep resolvedStep(const PizzaCategoryConfig& config, PizzaWizardStep step);
bool isStepValid(PizzaWizardStep step, const PizzaCategoryConfig& config, const PizzaChoices& choices);
// A stored maxFlavorCount held within 1 to 4.
int heldFlavorLimit(int maxFlavorCount);

// Fresh choices for a newly selected pizza: a single active size is chosen (the wizard then opens on the
// flavours, its limit applied quietly), a single active flavour too.
PizzaChoices entryChoices(const std::optional<PizzaCategoryConfig>& config);

void goToNext(const PizzaCategoryConfig& config, PizzaChoices& choices);
// True when the back step leaves the wizard (it was on the first step).
bool goToPrevious(const PizzaCategoryConfig& config, PizzaChoices& choices);

// Cuts the flavours to the limit (held within 1 to 4), keeping the earliest picks; with notify, the message
// that tells so when something was cut.
std::optional<ItemRefusal> enforceFlavorLimit(PizzaChoices& choices, int limit,
                                              const std::optional<QString>& variationName = std::nullopt,
                                              bool notify = false);
// Choosing a size (again or anew) applies its limit with a message.
std::optional<ItemRefusal> chooseSize(const PizzaCategoryConfig& config, PizzaChoices& choices, const QString& sizeId);
// Unselects a chosen flavour, else appends it while under the limit; at the limit the size's message.
std::optional<ItemRefusal> toggleFlavor(const PizzaCategoryConfig& config, PizzaChoices& choices, const QString& flavorId);
// None is "Sem borda".
void chooseBorder(PizzaChoices& choices, const std::optional<QString>& borderId);

} // namespace pizza_wizard

// Every value the wizard shows, derived from the choices, the product's current record and the catalog.
class PizzaWizardModel {
public:
    PizzaWizardModel(const Product& product, const QList<Category>& categories, const PizzaChoices& choices,
                     double unitAdds, int quantity);

    static QString missingCategoryId() { return QStringLiteral("__missing__"); }

    const Product& product() const { return m_product; }
    bool usable() const { return m_usable; }
    const Category& category() const { return m_category; }
    const PizzaCategoryConfig& config() const { return m_config; }
    const QList<PizzaVariation>& sizes() const { return m_sizes; }
    const QList<PizzaFlavor>& flavors() const { return m_flavors; }
    const QList<PizzaBorderOption>& borders() const { return m_borders; }
    const QList<PizzaWizardStep>& steps() const { return m_steps; }
    PizzaWizardStep currentStep() const { return m_currentStep; }
    int stepIndex() const { return m_stepIndex; }
    const std::optional<PizzaVariation>& chosenSize() const { return m_chosenSize; }
    int flavorLimit() const { return m_flavorLimit; }
    const QStringList& limitedIds() const { return m_limitedIds; }
    const QList<PizzaFlavor>& chosenFlavors() const { return m_chosenFlavors; }
    double fraction() const { return m_fraction; }
    double basePrice() const { return m_basePrice; }
    double borderPrice() const { return m_borderPrice; }
    const std::optional<PizzaSelection>& selection() const { return m_selection; }
    double unitAdds() const { return m_unitAdds; }
    double total() const { return m_total; }
    bool stepValid() const { return m_stepValid; }
    bool lastStep() const { return m_stepIndex == int(m_steps.size()) - 1; }
    bool isFlavorChosen(const QString& id) const { return m_limitedIds.contains(id); }

    static QString stepLabel(PizzaWizardStep step, const AppLocalizations& l10n);
    QString stepSubtitle(const AppLocalizations& l10n) const;
    QString selectionMeta(const AppLocalizations& l10n) const;
    QString footerHint(const AppLocalizations& l10n) const;
    // "Broto - R$ 35,00 - até 2 sabores" under the fixed rule, else "Broto - até 2 sabores".
    QString sizeChipLabel(const PizzaVariation& size, const AppLocalizations& l10n, const CurrencyFormat& money) const;
    QString flavorChipLabel(const PizzaFlavor& flavor, const AppLocalizations& l10n, const CurrencyFormat& money) const;
    QString borderChipLabel(const PizzaBorderOption& border, const AppLocalizations& l10n,
                            const CurrencyFormat& money) const;
    // "Sabor selecionado: X", or "1/2 X | 2/2 Y" for several.
    QString chosenFlavorsText(const AppLocalizations& l10n) const;

private:
    Product m_product;
    bool m_usable = false;
    Category m_category;
    PizzaCategoryConfig m_config;
    QList<PizzaVariation> m_sizes;
    QList<PizzaFlavor> m_flavors;
    QList<PizzaBorderOption> m_borders;
    QList<PizzaWizardStep> m_steps;
    PizzaWizardStep m_currentStep = PizzaWizardStep::size;
    int m_stepIndex = 0;
    std::optional<PizzaVariation> m_chosenSize;
    int m_flavorLimit = 4;
    QStringList m_limitedIds;
    QList<PizzaFlavor> m_chosenFlavors;
    double m_fraction = 1;
    double m_basePrice = 0;
    double m_borderPrice = 0;
    std::optional<PizzaSelection> m_selection;
    double m_unitAdds = 0;
    double m_total = 0;
    bool m_stepValid = false;
};

} // namespace mesavo
