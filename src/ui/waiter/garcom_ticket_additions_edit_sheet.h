#pragma once

// The additions of one order line on the waiter ticket: the additions its product accepts, a count for
// each, what they add to one unit and to the line. It edits only the counts it is given; the ticket sends
// them to the host.

#include "models/currency_format.h"
#include "models/generic_order_item.h"
#include "models/ordered_map.h"
#include "models/product.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

using AdditionCounts = OrderedMap<QString, int>;

class GarcomTicketAdditionsEditSheet : public QWidget {
    Q_OBJECT
public:
    // Opens at 90 % of the window's height and drags between 55 % and 97 %.
    static constexpr double kInitialFraction = 0.90;
    static constexpr double kSmallestFraction = 0.55;
    static constexpr double kLargestFraction = 0.97;

    GarcomTicketAdditionsEditSheet(const AppLocalizations& l10n, const CurrencyFormat& money, QList<Product> choices,
                                   GenericOrderItem line, Product product, AdditionCounts& counts,
                                   QWidget* parent = nullptr);

    // True on save, false on the back arrow, none when dismissed otherwise. The counts keep every change
    // made before closing, whatever the result; counts must outlive the sheet.
    static QCoro::Task<std::optional<bool>> show(QWidget* parent, const AppLocalizations& l10n,
                                                 const CurrencyFormat& money, QList<Product> choices,
                                                 GenericOrderItem line, Product product, AdditionCounts& counts);

    // The sum over the choices of price times count.
    double totalAddsUnit() const;
    void increment(const QString& choiceId);
    void decrement(const QString& choiceId);

Q_SIGNALS:
    void saved();
    void backPressed();

private:
    void rebuild();

    const AppLocalizations& m_l10n;
    CurrencyFormat m_money;
    QList<Product> m_choices;
    GenericOrderItem m_line;
    Product m_product;
    AdditionCounts& m_counts;
    QLabel* m_total;
    QVBoxLayout* m_rows;
};

// Two decimals and a point, whatever the locale (12.5 is 12.50).
QString waiterTwoDecimals(double value);

} // namespace mesavo::ui
