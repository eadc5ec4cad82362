/*
 * Turns a pizza configuration and the operator's choices into the wizard's steps, the rules for
 * changing a choice and the values on display. The pizza_wizard functions that change a choice
 * edit PizzaChoices in place, and those that cut or refuse flavours can return an ItemRefusal.
 * PizzaWizardModel works out its values once, in the constructor, and its text methods read the
 * stored members. A model therefore does not follow later edits of the choices; a new one has to
 * be built after a change. Where no size is found, both halves take 4 as the flavour limit.
 */
#include "items/pizza_wizard_model.h"

#include "l10n/app_localizations.h"
#include "models/money.h"

#include <algorithm>

namespace mesavo {
namespace pizza_wizard {

bool usable(const std::optional<PizzaCategoryConfig>& config)
{
    return config && !config->activeVariations().isEmpty() && !config->activeFlavors().isEmpty();
}

QList<PizzaWizardStep> stepsFor(const PizzaCategoryConfig& config)
{
    QList<PizzaWizardStep> steps{PizzaWizardStep::size, PizzaWizardStep::flavors};
    // Without an active border there are three steps, so finalize sits at index 2 instead of 3.
    if (!config.activeBorders().isEmpty())
        steps.append(PizzaWizardStep::border);
    steps.append(PizzaWizardStep::finalize);
    return steps;
}

PizzaWizardStep resolvedStep(const PizzaCategoryConfig& config, PizzaWizardStep step)
{
    const auto steps = stepsFor(config);
    // A stored border step is no longer among the steps once the configuration has no active
    // border, and the wizard then falls back to size. The list holds at least three steps, so
    // first() has an element.
    return steps.contains(step) ? step : steps.first();
}

int heldFlavorLimit(int maxFlavorCount)
{
    // A stored 0 or negative count gives 1, and 6 gives 4.
    return std::clamp(maxFlavorCount, 1, 4);
}

bool isStepValid(PizzaWizardStep step, const PizzaCategoryConfig& config, const PizzaChoices& choices)
{
    // An id the configuration does not resolve counts as no size chosen.
    const auto size = choices.size ? config.variationById(*choices.size) : std::nullopt;
    const int limit = size ? heldFlavorLimit(size->maxFlavorCount) : 4;
    // The limit is at least 1, so the count is 0 only when no flavour is picked.
    const int count = std::min(int(choices.flavors.size()), limit);
    switch (step) {
    case PizzaWizardStep::size:
        return size.has_value();
    case PizzaWizardStep::flavors:
        return count > 0;
    // The border is optional, so having none does not hold the operator here.
    case PizzaWizardStep::border:
        return true;
    // Both requirements are tested again because goToNext moves on without checking that a step is
    // valid.
    case PizzaWizardStep::finalize:
        return size.has_value() && count > 0;
    }
    return false;
}

PizzaChoices entryChoices(const std::optional<PizzaCategoryConfig>& config)
{
    PizzaChoices choices;
    if (!config)
        return choices;
    const auto sizes = config->activeVariations();
    if (sizes.size() == 1) {
        choices.size = sizes.first().id;
        choices.step = PizzaWizardStep::flavors;
        enforceFlavorLimit(choices, sizes.first().maxFlavorCount);
    }
    // This does not depend on the size: a lone flavour is picked even while several sizes are
    // open, and the step is not moved for it.
    const auto flavors = config->activeFlavors();
    if (flavors.size() == 1)
        choices.flavors = {flavors.first().id};
    return choices;
}

void goToNext(const PizzaCategoryConfig& config, PizzaChoices& choices)
{
    const auto steps = stepsFor(config);
    // Resolving first guarantees that the index is found. A stale border step counts as size, so
    // going on from it leads to flavors.
    const int index = int(steps.indexOf(resolvedStep(config, choices.step)));
    // On the last step neither the step nor the direction changes.
    if (index < steps.size() - 1) {
        choices.direction = 1;
        choices.step = steps[index + 1];
    }
}

bool goToPrevious(const PizzaCategoryConfig& config, PizzaChoices& choices)
{
    const auto steps = stepsFor(config);
    const int index = int(steps.indexOf(resolvedStep(config, choices.step)));
    // Set before the test, so leaving the wizard from its first step also counts as a backward
    // move.
    choices.direction = -1;
    if (index > 0) {
        choices.step = steps[index - 1];
        return false;
    }
    // The stored step may be one that only resolved to the first, so size is written back
    // explicitly.
    choices.step = PizzaWizardStep::size;
    return true;
}

std::optional<ItemRefusal> enforceFlavorLimit(PizzaChoices& choices, int limit,
                                              const std::optional<QString>& variationName, bool notify)
{
    const int held = heldFlavorLimit(limit);
    if (choices.flavors.size() <= held)
        return std::nullopt;
    // With a limit of 2, the picks A, B, C become A, B.
    choices.flavors = choices.flavors.mid(0, held);
    if (!notify)
        return std::nullopt;
    if (variationName && !variationName->isEmpty())
        return ItemRefusal{QStringLiteral("uiSelecaoAjustadaAteSaboresNoTamanho"), {QString::number(held), *variationName}};
    return ItemRefusal{QStringLiteral("uiSelecaoAjustadaAteSabores"), {QString::number(held)}};
}

std::optional<ItemRefusal> chooseSize(const PizzaCategoryConfig& config, PizzaChoices& choices, const QString& sizeId)
{
    // The size is stored whatever the lookup gives; without a match the limit is 4 and the message
    // carries no size name.
    choices.size = sizeId;
    const auto size = config.variationById(sizeId);
    return enforceFlavorLimit(choices, size ? size->maxFlavorCount : 4,
                              size ? std::optional<QString>(size->name) : std::nullopt, true);
}

std::optional<ItemRefusal> toggleFlavor(const PizzaCategoryConfig& config, PizzaChoices& choices, const QString& flavorId)
{
    // Removal comes before the limit test, so a flavour can still be unselected when the limit is
    // reached.
    if (choices.flavors.removeAll(flavorId) > 0)
        return std::nullopt;
    std::optional<PizzaVariation> size;
    // Only active sizes are searched; an inactive one leaves the limit at 4.
    if (choices.size)
        for (const auto& offered : config.activeVariations())
            if (offered.id == *choices.size)
                size = offered;
    const int limit = size ? heldFlavorLimit(size->maxFlavorCount) : 4;
    if (choices.flavors.size() < limit) {
        choices.flavors.append(flavorId);
        return std::nullopt;
    }
    return ItemRefusal{QStringLiteral("uiTamanhoAceitaAteSabores"), {size ? size->name : QString(), QString::number(limit)}};
}

void chooseBorder(PizzaChoices& choices, const std::optional<QString>& borderId)
{
    choices.border = borderId;
}

} // namespace pizza_wizard

PizzaWizardModel::PizzaWizardModel(const Product& product, const QList<Category>& categories,
                                   const PizzaChoices& choices, double unitAdds, int quantity)
    : m_product(product), m_unitAdds(unitAdds)
{
    // Stands in when the product has no category or its id is not in the list, so the model still
    // has a pizza category to show.
    m_category.id = missingCategoryId();
    m_category.name = QStringLiteral("Pizza");
    m_category.type = CategoryType::pizza;
    if (product.categoryId)
        for (const auto& category : categories)
            if (category.id == *product.categoryId) {
                m_category = category;
                break;
            }
    m_usable = pizza_wizard::usable(product.pizzaConfig);
    // The remaining members keep their defaults: no steps, a total of 0 and stepValid() false.
    if (!m_usable)
        return;
    m_config = *product.pizzaConfig;
    m_sizes = m_config.activeVariations();
    m_flavors = m_config.activeFlavors();
    m_borders = m_config.activeBorders();
    m_steps = pizza_wizard::stepsFor(m_config);
    m_currentStep = pizza_wizard::resolvedStep(m_config, choices.step);
    m_stepIndex = int(m_steps.indexOf(m_currentStep));
    // The search covers the active sizes only, so a stored size that is no longer active counts as
    // not chosen.
    if (choices.size)
        for (const auto& size : m_sizes)
            if (size.id == *choices.size) {
                m_chosenSize = size;
                break;
            }
    m_flavorLimit = m_chosenSize ? pizza_wizard::heldFlavorLimit(m_chosenSize->maxFlavorCount) : 4;
    // The cut is made on a copy; the caller's choices keep their picks.
    m_limitedIds = choices.flavors.mid(0, m_flavorLimit);
    // Ids without a flavour in the configuration are left out here but stay in m_limitedIds, which
    // isFlavorChosen reads.
    for (const auto& id : m_limitedIds)
        if (const auto flavor = m_config.flavorById(id))
            m_chosenFlavors.append(*flavor);
    // Each resolved flavour gets an equal share: three give 1/3 each. None or one gives 1.0, which
    // also avoids dividing by zero.
    m_fraction = m_chosenFlavors.size() >= 2 ? 1.0 / double(m_chosenFlavors.size()) : 1.0;
    // Prices depend on the size, so without one both stay 0 and there is no selection.
    if (m_chosenSize) {
        m_basePrice = m_config.resolveBasePrice(m_limitedIds, m_chosenSize->id);
        m_borderPrice = m_config.resolveBorderPrice(choices.border, m_chosenSize->id);
        PizzaSelection selection;
        selection.categoryId = product.categoryId.value_or(QString());
        selection.categoryName = m_category.name;
        selection.pricingRule = m_config.pricingRule;
        selection.variationId = m_chosenSize->id;
        selection.variationName = m_chosenSize->name;
        selection.basePrice = m_basePrice;
        // Each flavour keeps its own price for this size beside its share, while the base price
        // comes from the configuration's resolveBasePrice.
        for (const auto& flavor : m_chosenFlavors)
            selection.flavors.append({flavor.id, flavor.name, m_fraction, flavor.priceForVariation(m_chosenSize->id)});
        if (choices.border)
            if (const auto border = m_config.borderById(*choices.border))
                selection.border = PizzaBorderSelection{border->id, border->name, m_borderPrice};
        m_selection = selection;
    }
    // Pizza and additions are each multiplied by the quantity: a totalPrice() of 40.0 with
    // additions of 5.0 and quantity 2 gives 90.0. Without a selection only the additions count.
    m_total = Money::productSum({{m_selection ? m_selection->totalPrice() : 0.0, double(quantity)},
                                 {unitAdds, double(quantity)}})
                  .toReal();
    // The resolved step is tested, not the stored one, so the result belongs to the step on
    // display.
    m_stepValid = pizza_wizard::isStepValid(m_currentStep, m_config, choices);
}

QString PizzaWizardModel::stepLabel(PizzaWizardStep step, const AppLocalizations& l10n)
{
    switch (step) {
    case PizzaWizardStep::size:
        return l10n.uiTamanho();
    case PizzaWizardStep::flavors:
        return l10n.menuSharePizzaFlavors();
    case PizzaWizardStep::border:
        return l10n.uiBorda();
    case PizzaWizardStep::finalize:
        return l10n.tutorialFinish();
    }
    return {};
}

QString PizzaWizardModel::stepSubtitle(const AppLocalizations& l10n) const
{
    const QString rule = pizzaPricingRuleLabel(m_config.pricingRule, l10n);
    switch (m_currentStep) {
    case PizzaWizardStep::size:
        // Under the fixed rule the text does without the rule's label.
        return m_config.pricingRule == PizzaPricingRule::fixedByVariation
            ? l10n.uiEscolhaTamanhoPrecoBaseLimiteSabores()
            : l10n.uiEscolhaTamanhoLiberarSaboresAplicarRegra(rule);
    case PizzaWizardStep::flavors:
        // Shows 4 as the limit until a size is chosen.
        return l10n.uiEscolhaDe1AteSaboresRegra(QString::number(m_flavorLimit), rule);
    case PizzaWizardStep::border:
        return l10n.uiEtapaOpcionalSigaSemBorda();
    case PizzaWizardStep::finalize:
        return l10n.uiReviseQuantidadeAdicionaisObservacaoAntesAdicionar();
    }
    return {};
}

QString PizzaWizardModel::selectionMeta(const AppLocalizations& l10n) const
{
    QStringList parts;
    if (m_chosenSize)
        parts.append(m_chosenSize->name);
    if (m_chosenFlavors.size() == 1)
        parts.append(m_chosenFlavors.first().name);
    else if (m_chosenFlavors.size() > 1)
        parts.append(l10n.uiSaboresQuantidade(int(m_chosenFlavors.size())));
    // The border is read from the selection, so it appears only once a size is chosen.
    if (m_selection && m_selection->border)
        parts.append(l10n.uiBordaSelecionada(m_selection->border->name));
    return parts.isEmpty() ? l10n.uiMonteSuaPizzaPassoAPasso() : parts.join(QStringLiteral(" - "));
}

QString PizzaWizardModel::footerHint(const AppLocalizations& l10n) const
{
    // A missing size is asked for before missing flavours; the summary needs both.
    if (!m_chosenSize)
        return l10n.uiEscolhaTamanhoContinuar();
    if (!m_chosenFlavors.isEmpty() && m_selection)
        return m_selection->summary(l10n);
    return l10n.uiEscolhaDe1AteSabores(QString::number(m_flavorLimit));
}

QString PizzaWizardModel::sizeChipLabel(const PizzaVariation& size, const AppLocalizations& l10n,
                                        const CurrencyFormat& money) const
{
    if (m_config.pricingRule == PizzaPricingRule::fixedByVariation)
        return l10n.uiTamanhoPrecoAteSabores(size.name, money.format(size.fixedPrice), QString::number(size.maxFlavorCount));
    return l10n.uiTamanhoAteSabores(size.name, QString::number(size.maxFlavorCount));
}

QString PizzaWizardModel::flavorChipLabel(const PizzaFlavor& flavor, const AppLocalizations& l10n,
                                          const CurrencyFormat& money) const
{
    // A flavour's price is looked up by size, so until one is chosen the chip shows a zero amount.
    const double price = m_chosenSize ? flavor.priceForVariation(m_chosenSize->id) : 0.0;
    return l10n.uiSaborPreco(flavor.name, money.format(price));
}

QString PizzaWizardModel::borderChipLabel(const PizzaBorderOption& border, const AppLocalizations& l10n,
                                          const CurrencyFormat& money) const
{
    // Unlike a flavour chip, this one leaves the price out until there is a size.
    if (!m_chosenSize)
        return border.name;
    return l10n.uiSaborPreco(border.name, money.format(border.priceForVariation(m_chosenSize->id)));
}

QString PizzaWizardModel::chosenFlavorsText(const AppLocalizations& l10n) const
{
    if (m_chosenFlavors.isEmpty())
        return {};
    if (m_chosenFlavors.size() == 1)
        return l10n.uiSaborSelecionado(m_chosenFlavors.first().name);
    QStringList parts;
    // The position passed on counts from 0.
    for (int i = 0; i < m_chosenFlavors.size(); ++i)
        parts.append(formatPizzaFlavorPosition(i, int(m_chosenFlavors.size()), l10n) + QLatin1Char(' ')
                     + m_chosenFlavors[i].name);
    return parts.join(QStringLiteral(" | "));
}

} // namespace mesavo
