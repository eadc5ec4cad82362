#pragma once

#include "items/product_stock_state.h"
#include "models/currency_format.h"
#include "models/product.h"

#include <QAbstractButton>
#include <functional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// One product of the narrow picker: name (search text highlighted), price, stock badges and a chevron for
// configurable products. A sold-out or at-limit row does nothing when tapped.
class ItemProductRow : public QAbstractButton {
    Q_OBJECT
public:
    ItemProductRow(const Product& product, const QString& searchText, const StockSettings& settings,
                   const CurrencyFormat& money, const AppLocalizations& l10n, std::function<void(const Product&)> onSelect,
                   QWidget* parent = nullptr);

    const ProductStockState& stockState() const { return m_stock; }
    // The badges shown, in order (for tests and the look).
    QStringList badgeTexts() const { return m_badges; }

    // The name as rich text: each case-insensitive occurrence of the search on a light yellow background;
    // accents are not folded here.
    static QString highlightedName(const QString& name, const QString& searchText);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Product m_product;
    ProductStockState m_stock;
    QStringList m_badges;
};

} // namespace mesavo::ui
