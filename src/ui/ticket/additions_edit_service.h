#pragma once

#include "models/currency_format.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "ticket/line_edit_models.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// The additions sheet's body: one card per offered addition with minus, count and plus, its price and
// subtotal and, under stock control, the stock before and after; the footer's total, cancel and apply.
class AdditionsEditor : public QWidget {
    Q_OBJECT
public:
    AdditionsEditor(const AppState& state, const AppLocalizations& l10n, const Product& product, AdditionsEditModel model,
                    QWidget* parent = nullptr);

    const AdditionsEditModel& model() const { return m_model; }

Q_SIGNALS:
    void applied();
    void cancelled();

private:
    void rebuild();

    const AppLocalizations& m_l10n;
    CurrencyFormat m_currency;
    AdditionsEditModel m_model;
    QLabel* m_headerTotal;
    QLabel* m_footerTotal;
    QVBoxLayout* m_cards;
};

struct AdditionsEditService {
    // The line with its new additions and the catalog's prices, or none when cancelled, dismissed or when
    // the product offers no addition (a snackbar says so). Moves no stock.
    static QCoro::Task<std::optional<GenericOrderItem>> open(QWidget* parent, const AppState& state,
                                                             const AppLocalizations& l10n, Product product,
                                                             GenericOrderItem line);
};

} // namespace mesavo::ui
