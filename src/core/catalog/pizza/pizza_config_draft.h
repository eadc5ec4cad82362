#pragma once

#include "models/category.h"
#include "models/currency_format.h"
#include "models/pizza_category_config.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::catalog {

enum class PizzaConfigStep { base, flavors, borders, extras };

// The pizza configuration sheet's working copy and its step rules. Entries keep the order they were added
// in and their own sort orders; everything shown or saved reads them sorted by sort order.
class PizzaConfigDraft {
public:
    PizzaConfigDraft(const std::optional<PizzaCategoryConfig>& initial, const QString& productName);

    static QString stepLabel(PizzaConfigStep step, const AppLocalizations& l10n);
    static QString stepTitle(PizzaConfigStep step, const AppLocalizations& l10n);
    static QString stepDescription(PizzaConfigStep step, const AppLocalizations& l10n);

    PizzaConfigStep step() const { return m_step; }
    bool canAdvance() const;
    bool canSave() const;
    // One step on, when the current one allows it (not past the last).
    bool goToNext();
    bool goToPrevious();
    QString footerHint(const AppLocalizations& l10n, const CurrencyFormat& money) const;

    PizzaPricingRule pricingRule() const { return m_rule; }
    void setPricingRule(PizzaPricingRule rule) { m_rule = rule; }

    QList<PizzaVariation> sortedVariations() const;
    QList<PizzaFlavor> sortedFlavors() const;
    QList<PizzaBorderOption> sortedBorders() const;
    const QStringList& selectedAdditionalCategoryIds() const { return m_additional; }

    void addVariation(const PizzaVariation& variation);
    // The first entry with the same id is replaced; nothing when it is gone.
    void replaceVariation(const PizzaVariation& variation);
    void removeVariation(const QString& id);
    // Appended with the number of flavours (borders) before the append as sort order.
    void addFlavor(const PizzaFlavor& flavor);
    void replaceFlavor(const PizzaFlavor& flavor);
    void removeFlavor(const QString& id);
    void addBorder(const PizzaBorderOption& border);
    void replaceBorder(const PizzaBorderOption& border);
    void removeBorder(const QString& id);
    void toggleAdditionalCategory(const QString& id, bool selected);

    QString resolvedProductName() const;
    PizzaCategoryConfig draftConfig() const;
    // The additions categories by name, in code-unit order.
    static QList<Category> additionalCategories(const QList<Category>& categories);
    // A flavour's or border's row subtitle.
    QString priceEntrySummary(const OrderedMap<QString, double>& prices, const AppLocalizations& l10n,
                              const CurrencyFormat& money) const;
    // A size's row subtitle under the current rule.
    QString variationSummary(const PizzaVariation& variation, const AppLocalizations& l10n,
                             const CurrencyFormat& money) const;
    static QString initialPriceLabel(double price, const AppLocalizations& l10n, const CurrencyFormat& money);

private:
    QString m_productName;
    QString m_initialBaseName;
    PizzaPricingRule m_rule;
    QList<PizzaVariation> m_variations;
    QList<PizzaFlavor> m_flavors;
    QList<PizzaBorderOption> m_borders;
    QStringList m_additional;
    PizzaConfigStep m_step = PizzaConfigStep::base;
};

// What the size and price editors hand back; none for a blank name.
class PizzaEditorResults {
public:
    static std::optional<PizzaVariation> variation(const std::optional<PizzaVariation>& initial, int newSortOrder,
                                                   const QString& name, double fixedPrice, int maxFlavorCount);
    // One price per size shown, in order; prices for sizes not shown are dropped.
    static std::optional<PizzaFlavor> flavor(const std::optional<PizzaFlavor>& initial, const QString& name,
                                             const QList<PizzaVariation>& sizes, const QList<double>& prices);
    static std::optional<PizzaBorderOption> border(const std::optional<PizzaBorderOption>& initial, const QString& name,
                                                   const QList<PizzaVariation>& sizes, const QList<double>& prices);
};

} // namespace mesavo::catalog
