/*
 * Holds the rules for putting a product on an order line: price, additions, quantity steps, stock
 * limits and the warning shown before selling. The functions keep no state; they work on the
 * product, the stock settings and the values passed in. The plus step and the confirmations return
 * either a value or an ItemRefusal, which carries a message key and arguments and becomes text
 * only when text() is called. Stock limits apply only where tracked() holds, and follow one of two
 * regimes: stock may not go below zero, or it may go down to a configured negative minimum.
 */
#include "items/item_line_rules.h"

#include "items/product_stock_state.h"
#include "items/weight_text.h"
#include "l10n/app_localizations.h"
#include "models/kilogram_label.h"
#include "models/money.h"

#include <algorithm>
#include <cmath>

namespace mesavo {

// Each key is matched to its generated message function. A key without a branch comes back as the
// text itself, so a new refusal needs a branch here as well as its catalogue entry.
QString ItemRefusal::text(const AppLocalizations& l10n) const
{
    // A missing argument becomes an empty string instead of an index out of range.
    const auto arg = [this](int i) { return i < arguments.size() ? arguments[i] : QString(); };
    if (key == QLatin1String("uiEstoqueInsuficienteDisp3"))
        return l10n.uiEstoqueInsuficienteDisp3(arg(0));
    if (key == QLatin1String("uiLimiteNegativoAtingidoMin2"))
        return l10n.uiLimiteNegativoAtingidoMin2(arg(0));
    if (key == QLatin1String("uiQuantidadeExcedeEstoqueDisponivel2"))
        return l10n.uiQuantidadeExcedeEstoqueDisponivel2(arg(0), arg(1));
    if (key == QLatin1String("uiEstoqueNaoPodeFicarAbaixo3"))
        return l10n.uiEstoqueNaoPodeFicarAbaixo3(arg(0));
    if (key == QLatin1String("uiEstoqueNaoPodeFicarAbaixo2"))
        return l10n.uiEstoqueNaoPodeFicarAbaixo2(arg(0));
    if (key == QLatin1String("uiInformePesoValidoKg"))
        return l10n.uiInformePesoValidoKg();
    if (key == QLatin1String("weightAboveMaximum"))
        return l10n.weightAboveMaximum(arg(0));
    if (key == QLatin1String("uiTamanhoAceitaAteSabores"))
        return l10n.uiTamanhoAceitaAteSabores(arg(0), arg(1));
    if (key == QLatin1String("uiSelecaoAjustadaAteSaboresNoTamanho"))
        return l10n.uiSelecaoAjustadaAteSaboresNoTamanho(arg(0), arg(1));
    if (key == QLatin1String("uiSelecaoAjustadaAteSabores"))
        return l10n.uiSelecaoAjustadaAteSabores(arg(0));
    return key;
}

namespace item_rules {

int clampQuantity(int quantity)
{
    return std::clamp(quantity, minQuantity, maxQuantity);
}

// Walks the offered products, not the chosen ids, which is why a chosen id that is no longer
// offered costs nothing. Two additions at 2.50 and one at 1.00 give 6.00.
double unitAdds(const QList<Product>& offeredAdditions, const ItemAdditions& additions)
{
    double sum = 0;
    for (const auto& addition : offeredAdditions)
        sum += addition.price * additions.value(addition.id, 0);
    return sum;
}

// For a weighed product the quantity is ignored and additions count once: price 40, 0.5 kg and
// additions of 3 give 23. By unit, price 10 with additions of 2 and quantity 3 gives 36.
double totalValue(const Product& product, double unitAdds, int quantity, double weightKg)
{
    // The amount the line will be charged (GenericOrderItem::total): rounded once.
    if (product.saleMode == ProductSaleMode::weight)
        return Money::productSum({{product.price, weightKg}, {unitAdds, 1}}).toReal();
    return Money::productSum({{product.price, double(quantity)}, {unitAdds, double(quantity)}}).toReal();
}

// A product that names no addition categories offers none, and candidates without a category are
// skipped.
QList<Product> offeredAdditions(const Product& product, const QList<Product>& catalog)
{
    QList<Product> offered;
    if (product.additionalCategoryIds.isEmpty())
        return offered;
    for (const auto& candidate : catalog)
        if (candidate.categoryId && product.additionalCategoryIds.contains(*candidate.categoryId))
            offered.append(candidate);
    return offered;
}

// Both the shop-wide switch and the product's own flag must be on; otherwise the quantity and
// weight checks skip stock altogether.
bool tracked(const Product& product, const StockSettings& settings)
{
    return settings.enableStockControl && product.stockTracking;
}

// At 1 the step stays at 1; a line is not removed this way.
int quantityMinus(int quantity)
{
    return clampQuantity(quantity - 1);
}

// Mirrors the stock tests of quantityPlus, so the two must change together. The upper limit of 999
// is not tested here.
bool quantityPlusEnabled(const Product& product, const StockSettings& settings, int quantity)
{
    if (!tracked(product, settings))
        return true;
    // Tests the stock left after one more unit. With stock 2 and minimum -5, quantity 6 leaves -5
    // and is allowed, while quantity 7 leaves -6 and is not. The 64-bit type keeps the subtraction
    // from overflowing.
    if (settings.allowNegativeStock)
        return !(qint64(product.stock) - quantity - 1 < settings.minNegativeStock);
    return quantity < product.stock;
}

// The quantity after the step is what gets tested: with stock 5 and no negative stock, a line at 5
// is refused because 5 is less than 6. At 999 with enough stock the step is accepted but the value
// stays 999.
ItemOutcome<int> quantityPlus(const Product& product, const StockSettings& settings, int quantity)
{
    if (tracked(product, settings)) {
        if (!settings.allowNegativeStock && qint64(product.stock) < qint64(quantity) + 1)
            return {std::nullopt, ItemRefusal{QStringLiteral("uiEstoqueInsuficienteDisp3"), {QString::number(product.stock)}}};
        if (settings.allowNegativeStock && qint64(product.stock) - (qint64(quantity) + 1) < settings.minNegativeStock)
            return {std::nullopt, ItemRefusal{QStringLiteral("uiLimiteNegativoAtingidoMin2"),
                                              {QString::number(settings.minNegativeStock)}}};
    }
    return {clampQuantity(quantity + 1), std::nullopt};
}

void additionMinus(ItemAdditions& additions, const QString& id)
{
    // An id without an entry counts 0 and is left alone, so no zero or negative count is ever
    // stored here.
    const int count = additions.value(id, 0);
    if (count <= 0)
        return;
    if (count == 1)
        additions.remove(id);
    else
        additions.insert(id, count - 1);
}

void additionPlus(ItemAdditions& additions, const QString& id)
{
    additions.insert(id, additions.value(id, 0) + 1);
}

// Tests the quantity as it stands, without the extra unit of quantityPlus: stock 5 accepts 5 and
// refuses 6. The accepted quantity is returned unchanged, not clamped.
ItemOutcome<int> confirmUnit(const Product& product, const StockSettings& settings, int quantity)
{
    if (tracked(product, settings)) {
        if (!settings.allowNegativeStock && product.stock < quantity)
            return {std::nullopt, ItemRefusal{QStringLiteral("uiQuantidadeExcedeEstoqueDisponivel2"),
                                              {QString::number(quantity), QString::number(product.stock)}}};
        if (settings.allowNegativeStock && qint64(product.stock) - quantity < settings.minNegativeStock)
            return {std::nullopt, ItemRefusal{QStringLiteral("uiEstoqueNaoPodeFicarAbaixo3"),
                                              {QString::number(settings.minNegativeStock)}}};
    }
    return {quantity, std::nullopt};
}

ItemOutcome<double> confirmWeight(const Product& product, const StockSettings& settings, double weightKg,
                                  const AppLocalizations& l10n)
{
    // The negated comparison also catches NaN, which compares false with everything; isfinite then
    // stops infinity. Both must be ruled out before the weight is converted to grams.
    if (!(weightKg > 0) || !std::isfinite(weightKg))
        return {std::nullopt, ItemRefusal{QStringLiteral("uiInformePesoValidoKg"), {}, ItemRefusal::defaultDurationMs, false}};
    if (weightKg > weight_text::maxLineKilograms)
        return {std::nullopt, ItemRefusal{QStringLiteral("weightAboveMaximum"),
                                          {kilogramLabel(weight_text::maxLineKilograms, l10n)},
                                          ItemRefusal::defaultDurationMs, false}};
    if (tracked(product, settings)) {
        // Stock of a weighed product is counted in grams, so the weight is converted before
        // comparing. With stock 1500, a line of 2000 g leaves -500 and is refused unless negative
        // stock is allowed, where the separate weight minimum decides.
        const qint64 grams = weightKgToStockGrams(weightKg);
        if (!settings.allowNegativeStock && qint64(product.stock) - grams < 0)
            return {std::nullopt, ItemRefusal{QStringLiteral("uiEstoqueInsuficienteDisp3"),
                                              {formatWeightStockGrams(product.stock, l10n)},
                                              ItemRefusal::defaultDurationMs, false}};
        if (settings.allowNegativeStock && qint64(product.stock) - grams < settings.minNegativeWeightStock)
            return {std::nullopt, ItemRefusal{QStringLiteral("uiEstoqueNaoPodeFicarAbaixo2"),
                                              {formatWeightStockGrams(settings.minNegativeWeightStock, l10n)},
                                              ItemRefusal::defaultDurationMs, false}};
    }
    return {weightKg, std::nullopt};
}

// Does not ask tracked(); the caller decides whether the line is shown.
StockLine stockLine(const Product& product, const StockSettings& settings, int quantity, const AppLocalizations& l10n)
{
    const qint64 after = qint64(product.stock) - quantity;
    StockLine line;
    line.text = l10n.stockAvailableAfter(qint64(product.stock), after);
    if (settings.allowNegativeStock) {
        line.text += l10n.stockLineMinimum(settings.minNegativeStock);
        // The order matters, since a value below the minimum is also below zero. With minimum -5,
        // -6 is red, -2 is purple and 0 is green.
        line.tone = after < settings.minNegativeStock ? StockLineTone::red
            : after < 0                                ? StockLineTone::purple
                                                       : StockLineTone::green;
    } else {
        // Without negative stock, taking the last unit leaves 0 and shows orange; going past it
        // shows red.
        line.tone = after < 0 ? StockLineTone::red : after == 0 ? StockLineTone::orange : StockLineTone::green;
    }
    return line;
}

// Any key other than the two tested gets the negative-limit title, so a new warning needs its own
// branch here and in text().
QString ItemWarning::title(const AppLocalizations& l10n) const
{
    if (titleKey == QLatin1String("uiProdutoDesativado"))
        return l10n.uiProdutoDesativado();
    if (titleKey == QLatin1String("uiProdutoEsgotado"))
        return l10n.uiProdutoEsgotado();
    return l10n.uiLimiteEstoqueNegativo();
}

QString ItemWarning::text(const AppLocalizations& l10n) const
{
    if (textKey == QLatin1String("uiEsteProdutoFoiDesativadoNaoPodeSerAdicionadoMomento"))
        return l10n.uiEsteProdutoFoiDesativadoNaoPodeSerAdicionadoMomento();
    if (textKey == QLatin1String("uiEsteProdutoNaoPossuiEstoqueDisponivelMomento2"))
        return l10n.uiEsteProdutoNaoPossuiEstoqueDisponivelMomento2();
    return l10n.uiEsteProdutoAtingiuLimiteMinimoPermitido2(arguments.value(0));
}

std::optional<ItemWarning> sellingWarning(const Product& product, const StockSettings& settings,
                                          const AppLocalizations& l10n)
{
    // Comes before the tracking test so that an inactive product is reported even when its stock
    // is not tracked.
    if (!product.active)
        return ItemWarning{QStringLiteral("uiProdutoDesativado"),
                           QStringLiteral("uiEsteProdutoFoiDesativadoNaoPodeSerAdicionadoMomento"), {}};
    if (!tracked(product, settings))
        return std::nullopt;
    if (!settings.allowNegativeStock && product.stock < 1)
        return ItemWarning{QStringLiteral("uiProdutoEsgotado"), QStringLiteral("uiEsteProdutoNaoPossuiEstoqueDisponivelMomento2"), {}};
    const auto state = ProductStockState::of(product, settings);
    // Reaching the minimum already warns, because one more unit would pass it: with minimum -5,
    // stock -5 warns and -4 does not.
    if (settings.allowNegativeStock && product.stock <= state.minimum)
        return ItemWarning{QStringLiteral("uiLimiteEstoqueNegativo"), QStringLiteral("uiEsteProdutoAtingiuLimiteMinimoPermitido2"),
                           {stockMinimumLabel(product, state.minimum, l10n)}};
    return std::nullopt;
}

} // namespace item_rules
} // namespace mesavo
