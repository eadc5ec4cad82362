/*
 * Answers what a ticket row asks about its line: the product behind it, whether one more unit may
 * be added, which addition chips to show and how the amount splits. Product lookups go through one
 * search that falls back to a placeholder instead of failing. The plus check and the chips rely on
 * that, so neither has to handle an id the catalog lacks.
 */
#include "ticket/ticket_line_rules.h"

#include "l10n/app_localizations.h"

namespace mesavo {

Product ticketProductOf(const QList<Product>& catalog, const QString& productId, const QString& placeholderName)
{
    // The first match wins if an id occurs twice.
    for (const auto& product : catalog)
        if (product.id == productId)
            return product;
    Product placeholder;
    placeholder.id = productId;
    placeholder.name = placeholderName;
    placeholder.price = 0;
    placeholder.active = true;
    // Active and without stock tracking, the placeholder passes the checks of ticketPlusRefusal: a
    // product gone from the catalog does not block the plus by itself.
    placeholder.stockTracking = false;
    return placeholder;
}

Product ticketLineProduct(const QList<Product>& catalog, const GenericOrderItem& line)
{
    return ticketProductOf(catalog, line.productId, QStringLiteral("Item"));
}

Product ticketAdditionProduct(const QList<Product>& catalog, const QString& additionId)
{
    return ticketProductOf(catalog, additionId, QStringLiteral("Adic"));
}

std::optional<QString> ticketPlusRefusal(const QList<Product>& catalog, const GenericOrderItem& line,
                                         const StockSettings& stock, const AppLocalizations& l10n)
{
    const Product product = ticketLineProduct(catalog, line);
    // Tested before the stock switch, so an inactive product is refused even with stock control
    // off.
    if (!product.active)
        return l10n.uiProdutoDesativadoNaoPossivelAdicionarMaisUnidades();
    if (!stock.enableStockControl)
        return std::nullopt;
    const QString minimum = QString::number(stock.minNegativeStock);
    if (product.stockTracking) {
        // With negative stock allowed, the result may reach the minimum but not pass it: at a
        // minimum of -5, stock -4 gives -5 and is accepted, stock -5 gives -6 and is refused.
        const bool refused = stock.allowNegativeStock ? qint64(product.stock) - 1 < stock.minNegativeStock : product.stock < 1;
        if (refused)
            return stock.allowNegativeStock ? l10n.uiEstoqueNaoPodeFicarAbaixo(minimum) : l10n.errorInsufficientStock();
    }
    for (const auto& [id, count] : line.additions) {
        const Product addition = ticketAdditionProduct(catalog, id);
        if (!addition.stockTracking)
            continue;
        // One more unit of the line uses the addition's whole count: count 2 with stock 1 is
        // refused when negative stock is not allowed. The first addition refused decides the
        // message.
        const bool refused =
            stock.allowNegativeStock ? qint64(addition.stock) - count < stock.minNegativeStock : addition.stock < count;
        if (refused)
            return stock.allowNegativeStock ? l10n.uiEstoqueAdicionalNaoPodeFicarAbaixo(minimum)
                                            : l10n.uiEstoqueInsuficienteAdicional();
    }
    return std::nullopt;
}

QStringList collapsedAdditionChips(const QList<Product>& catalog, const GenericOrderItem& line,
                                   const AppLocalizations& l10n)
{
    QStringList chips;
    int others = 0;
    for (const auto& [id, count] : line.additions) {
        // Such additions take neither a chip nor a place in the "+n".
        if (count <= 0)
            continue;
        // The rest is counted by addition, not by unit: six additions with a count give four chips
        // and "+2".
        if (chips.size() < 4)
            chips.append(l10n.uiX2(QString::number(count), ticketAdditionProduct(catalog, id).name));
        else
            ++others;
    }
    if (others > 0)
        chips.append(QStringLiteral("+%1").arg(others));
    return chips;
}

TicketLineAmounts TicketLineAmounts::of(const GenericOrderItem& line)
{
    TicketLineAmounts amounts;
    amounts.base = line.itemTotal().toReal();
    amounts.additions = line.additionsTotal().toReal();
    return amounts;
}

} // namespace mesavo
