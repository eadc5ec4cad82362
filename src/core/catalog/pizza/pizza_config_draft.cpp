/*
 * Keeps a working copy of a pizza configuration while the user moves through its steps, and builds
 * the entries edited on the way. The constructor fills the lists from the given or the default
 * configuration; PizzaEditorResults turns editor input into entries, which the add and replace
 * calls put into those lists. The lists stay in the order of insertion, so readers that depend on
 * order go through sorted copies, and draftConfig assembles its result from them. Whether a step
 * can be left depends on the sizes and flavours present at that moment.
 */
#include "catalog/pizza/pizza_config_draft.h"

#include "l10n/app_localizations.h"
#include "models/clock.h"

#include <algorithm>

namespace mesavo::catalog {

namespace pizza_draft_detail {

// Works on its own copy, so the draft's stored order stays as it was. Equal sort orders do occur:
// remove the first of flavours 0, 1, 2 and the next one added gets 2 as well. The stable sort then
// keeps the older one ahead.
template <typename T>
QList<T> bySortOrder(QList<T> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
    return entries;
}

template <typename T>
void replaceFirst(QList<T>& entries, const T& entry)
{
    for (auto& e : entries)
        if (e.id == entry.id) {
            // The whole entry is overwritten, sort order included, so the caller must hand in the
            // old sort order to keep the row in place; PizzaEditorResults carries it over from the
            // entry being edited.
            e = entry;
            return;
        }
}

// The remaining entries are not renumbered, so gaps in the sort orders stay; sorting needs only
// their relative order.
template <typename T>
void removeAll(QList<T>& entries, const QString& id)
{
    entries.removeIf([&](const T& e) { return e.id == id; });
}

// Builds a flavour or a border alike. Prices belong to sizes by index, so both lists must be in
// the same order: sizes P and G with the single price 30 give P 30 and G 0.
template <typename T>
std::optional<T> pricedResult(const std::optional<T>& initial, const QString& prefix, const QString& name,
                              const QList<PizzaVariation>& sizes, const QList<double>& prices)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    T entry;
    // An edited entry keeps its id, because replaceFirst finds it by that id; a new one gets the
    // prefix and the current epoch milliseconds.
    entry.id = initial ? initial->id : prefix + QString::number(Clock::currentEpochMilliseconds());
    // The 0 of a new entry does not last: addFlavor and addBorder set the sort order when they
    // append it.
    entry.sortOrder = initial ? initial->sortOrder : 0;
    entry.name = trimmed;
    entry.active = true;
    for (int i = 0; i < sizes.size(); ++i)
        entry.priceByVariationId.insert(sizes[i].id, i < prices.size() ? prices[i] : 0.0);
    return entry;
}

} // namespace pizza_draft_detail

using namespace pizza_draft_detail;

PizzaConfigDraft::PizzaConfigDraft(const std::optional<PizzaCategoryConfig>& initial, const QString& productName)
    : m_productName(productName)
{
    const PizzaCategoryConfig start = initial ? *initial : PizzaCategoryConfig::defaultConfig();
    m_initialBaseName = start.baseProductName;
    m_rule = start.pricingRule;
    m_variations = start.variations;
    m_flavors = start.flavors;
    m_borders = start.borders;
    // Repeated ids are dropped and the first is kept, the same rule toggleAdditionalCategory
    // follows when it adds one.
    for (const auto& id : start.additionalCategoryIds)
        if (!m_additional.contains(id))
            m_additional.append(id);
}

QString PizzaConfigDraft::stepLabel(PizzaConfigStep step, const AppLocalizations& l10n)
{
    switch (step) {
    case PizzaConfigStep::base:
        return l10n.uiPizzaStepBaseLabel();
    case PizzaConfigStep::flavors:
        return l10n.uiPizzaStepFlavorsLabel();
    case PizzaConfigStep::borders:
        return l10n.uiPizzaStepBordersLabel();
    // The last step leaves the switch, so the final return serves it and the function returns a
    // text on every path; stepTitle and stepDescription are built the same way.
    case PizzaConfigStep::extras:
        break;
    }
    return l10n.uiPizzaStepExtrasLabel();
}

QString PizzaConfigDraft::stepTitle(PizzaConfigStep step, const AppLocalizations& l10n)
{
    switch (step) {
    case PizzaConfigStep::base:
        return l10n.uiPizzaStepBaseTitle();
    case PizzaConfigStep::flavors:
        return l10n.uiPizzaStepFlavorsTitle();
    case PizzaConfigStep::borders:
        return l10n.uiPizzaStepBordersTitle();
    case PizzaConfigStep::extras:
        break;
    }
    return l10n.uiPizzaStepExtrasReviewTitle();
}

QString PizzaConfigDraft::stepDescription(PizzaConfigStep step, const AppLocalizations& l10n)
{
    switch (step) {
    case PizzaConfigStep::base:
        return l10n.uiPizzaStepBaseDescription();
    case PizzaConfigStep::flavors:
        return l10n.uiPizzaStepFlavorsDescription();
    case PizzaConfigStep::borders:
        return l10n.uiPizzaStepBordersDescription();
    case PizzaConfigStep::extras:
        break;
    }
    return l10n.uiPizzaStepExtrasDescription();
}

// Counts entries whatever their active flag; ProductFormSave::check asks for active ones when a
// pizza product is saved.
bool PizzaConfigDraft::canSave() const { return !m_variations.isEmpty() && !m_flavors.isEmpty(); }

bool PizzaConfigDraft::canAdvance() const
{
    switch (m_step) {
    case PizzaConfigStep::base:
        return !m_variations.isEmpty();
    case PizzaConfigStep::flavors:
        // Asks for sizes again as well as flavours, since nothing here stops a size from being
        // removed after the first step.
        return canSave();
    case PizzaConfigStep::borders:
        return true;
    case PizzaConfigStep::extras:
        break;
    }
    return canSave();
}

bool PizzaConfigDraft::goToNext()
{
    if (!canAdvance() || m_step == PizzaConfigStep::extras)
        return false;
    // Relies on the enumerators being consecutive and declared in step order; the check above
    // keeps the result from passing extras.
    m_step = PizzaConfigStep(int(m_step) + 1);
    return true;
}

// Going back asks nothing of the entries, only that there is an earlier step.
bool PizzaConfigDraft::goToPrevious()
{
    if (m_step == PizzaConfigStep::base)
        return false;
    m_step = PizzaConfigStep(int(m_step) - 1);
    return true;
}

QString PizzaConfigDraft::footerHint(const AppLocalizations& l10n, const CurrencyFormat& money) const
{
    switch (m_step) {
    case PizzaConfigStep::base:
        return m_variations.isEmpty() ? l10n.uiAdicioneAoMenosUmTamanhoContinuar()
                                      : l10n.uiTamanhosProntosSabores(QString::number(m_variations.size()));
    case PizzaConfigStep::flavors:
        return m_flavors.isEmpty() ? l10n.uiCadastreAoMenosUmSaborContinuar()
                                   : l10n.uiSaboresConfigurados(QString::number(m_flavors.size()));
    case PizzaConfigStep::borders:
        return m_borders.isEmpty() ? l10n.uiBordasOpcionaisContinue()
                                   : l10n.uiBordasConfiguradas(QString::number(m_borders.size()));
    case PizzaConfigStep::extras:
        break;
    }
    // The price comes from a freshly assembled configuration, so it follows edits made in the
    // earlier steps.
    return initialPriceLabel(draftConfig().startingPrice(), l10n, money);
}

QList<PizzaVariation> PizzaConfigDraft::sortedVariations() const { return bySortOrder(m_variations); }
QList<PizzaFlavor> PizzaConfigDraft::sortedFlavors() const { return bySortOrder(m_flavors); }
QList<PizzaBorderOption> PizzaConfigDraft::sortedBorders() const { return bySortOrder(m_borders); }

// A size keeps the sort order it arrives with, unlike flavours and borders; for a new size that is
// the newSortOrder given to PizzaEditorResults::variation.
void PizzaConfigDraft::addVariation(const PizzaVariation& variation) { m_variations.append(variation); }
void PizzaConfigDraft::replaceVariation(const PizzaVariation& variation) { replaceFirst(m_variations, variation); }
void PizzaConfigDraft::removeVariation(const QString& id) { removeAll(m_variations, id); }
void PizzaConfigDraft::addFlavor(const PizzaFlavor& flavor) { m_flavors.append(flavor.copyWith(int(m_flavors.size()))); }
void PizzaConfigDraft::replaceFlavor(const PizzaFlavor& flavor) { replaceFirst(m_flavors, flavor); }
void PizzaConfigDraft::removeFlavor(const QString& id) { removeAll(m_flavors, id); }
void PizzaConfigDraft::addBorder(const PizzaBorderOption& border) { m_borders.append(border.copyWith(int(m_borders.size()))); }
void PizzaConfigDraft::replaceBorder(const PizzaBorderOption& border) { replaceFirst(m_borders, border); }
void PizzaConfigDraft::removeBorder(const QString& id) { removeAll(m_borders, id); }

// Repeating the same call changes nothing. Ids stay in the order they were selected, and that
// order goes into the saved configuration.
void PizzaConfigDraft::toggleAdditionalCategory(const QString& id, bool selected)
{
    if (selected) {
        if (!m_additional.contains(id))
            m_additional.append(id);
    } else {
        m_additional.removeAll(id);
    }
}

// Takes the first name that is not blank after trimming: the product's, then the one the
// configuration started with, then a fixed word. The result is therefore never empty.
QString PizzaConfigDraft::resolvedProductName() const
{
    if (const QString name = m_productName.trimmed(); !name.isEmpty())
        return name;
    if (const QString base = m_initialBaseName.trimmed(); !base.isEmpty())
        return base;
    return QStringLiteral("Pizza");
}

PizzaCategoryConfig PizzaConfigDraft::draftConfig() const
{
    PizzaCategoryConfig config;
    config.baseProductName = resolvedProductName();
    config.pricingRule = m_rule;
    config.variations = sortedVariations();
    config.flavors = sortedFlavors();
    config.borders = sortedBorders();
    config.additionalCategoryIds = m_additional;
    return config;
}

QList<Category> PizzaConfigDraft::additionalCategories(const QList<Category>& categories)
{
    QList<Category> out;
    for (const auto& c : categories)
        if (c.type == CategoryType::adicional)
            out.append(c);
    // Comparing code units puts capitals before small letters: "Queijo" comes before "bacon".
    std::stable_sort(out.begin(), out.end(), [](const Category& a, const Category& b) { return QString::compare(a.name, b.name) < 0; });
    return out;
}

QString PizzaConfigDraft::priceEntrySummary(const OrderedMap<QString, double>& prices, const AppLocalizations& l10n,
                                            const CurrencyFormat& money) const
{
    if (m_variations.isEmpty())
        return l10n.uiSemTamanhosAtivos();
    QList<double> positive;
    // Looks up only the draft's present sizes, so a price left under a removed size's id is not
    // counted. Prices of 30, 0 and 45 give two sizes starting at 30.
    for (const auto& size : sortedVariations())
        if (const double price = prices.value(size.id, 0.0); price > 0)
            positive.append(price);
    if (positive.isEmpty())
        return l10n.uiPrecosAindaNaoConfigurados();
    // min_element needs at least one price to point to, which the return above ensures.
    return l10n.uiTamanhosComPrecoAPartir(QString::number(positive.size()),
                                          money.format(*std::min_element(positive.begin(), positive.end())));
}

QString PizzaConfigDraft::variationSummary(const PizzaVariation& variation, const AppLocalizations& l10n,
                                           const CurrencyFormat& money) const
{
    // The size's own price is shown only under this rule; under others the text has just the name
    // and the flavour limit.
    if (m_rule == PizzaPricingRule::fixedByVariation)
        return l10n.uiTamanhoPrecoAteSabores(variation.name, money.format(variation.fixedPrice),
                                             QString::number(variation.maxFlavorCount));
    return l10n.uiTamanhoAteSabores(variation.name, QString::number(variation.maxFlavorCount));
}

QString PizzaConfigDraft::initialPriceLabel(double price, const AppLocalizations& l10n, const CurrencyFormat& money)
{
    return l10n.uiPrecoInicial() + QStringLiteral(": ") + money.format(price);
}

// Returns nothing for a blank name, before any id is made. An edited size keeps its id and sort
// order, and newSortOrder is then ignored.
std::optional<PizzaVariation> PizzaEditorResults::variation(const std::optional<PizzaVariation>& initial, int newSortOrder,
                                                            const QString& name, double fixedPrice, int maxFlavorCount)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    PizzaVariation v;
    v.id = initial ? initial->id : QStringLiteral("variation_") + QString::number(Clock::currentEpochMilliseconds());
    v.sortOrder = initial ? initial->sortOrder : newSortOrder;
    v.name = trimmed;
    v.fixedPrice = fixedPrice;
    // Holds the limit between 1 and 4: 0 becomes 1 and 9 becomes 4.
    v.maxFlavorCount = std::clamp(maxFlavorCount, 1, 4);
    v.active = true;
    return v;
}

std::optional<PizzaFlavor> PizzaEditorResults::flavor(const std::optional<PizzaFlavor>& initial, const QString& name,
                                                      const QList<PizzaVariation>& sizes, const QList<double>& prices)
{
    return pricedResult(initial, QStringLiteral("flavor_"), name, sizes, prices);
}

std::optional<PizzaBorderOption> PizzaEditorResults::border(const std::optional<PizzaBorderOption>& initial,
                                                            const QString& name, const QList<PizzaVariation>& sizes,
                                                            const QList<double>& prices)
{
    return pricedResult(initial, QStringLiteral("border_"), name, sizes, prices);
}

} // namespace mesavo::catalog
