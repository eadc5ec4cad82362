#pragma once

#include "items/stock_settings.h"
#include "models/generic_order_item.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

class AppLocalizations;

// The additions sheet's working copy of one unit line's addition counts.
class AdditionsEditModel {
public:
    // The offered additions: the active products of the line product's additional categories, in catalog order.
    AdditionsEditModel(const Product& lineProduct, GenericOrderItem line, const QList<Product>& catalog,
                       StockSettings stock);

    const QList<Product>& offered() const { return m_offered; }
    bool isEmpty() const { return m_offered.isEmpty(); }
    int quantity() const { return m_line.quantity; }

    int count(const QString& id) const { return m_counts.value(id, 0); }
    bool canAdd(const QString& id) const;
    bool canRemove(const QString& id) const { return count(id) > 0; }
    void add(const QString& id);
    void remove(const QString& id);

    // Over the offered additions only.
    double perUnitTotal() const;
    double lineTotal() const { return perUnitTotal() * m_line.quantity; }
    // count × price × the line's quantity.
    double subtotal(const QString& id) const;

    enum class StockTone { green, orange, red, purple };
    struct StockLabel {
        QString text;
        StockTone tone = StockTone::green;
    };
    // Only for a tracked addition. The stock shown is what the catalog holds plus what this line already
    // took of it (the engine moved that when the line was added).
    std::optional<StockLabel> stockLabel(const QString& id, const AppLocalizations& l10n) const;

    // The line with the working counts and the catalog's current prices of the offered additions in use.
    GenericOrderItem applied() const;

private:
    const Product* offeredProduct(const QString& id) const;
    bool tracked(const Product& addition) const;
    int availableStock(const Product& addition) const;

    GenericOrderItem m_line;
    StockSettings m_stock;
    QList<Product> m_offered;
    OrderedMap<QString, int> m_counts;
};

// The note sheet's split of a line's note into chosen quick notes and typed text.
class NoteEditModel {
public:
    NoteEditModel(const Product& product, const std::optional<QString>& note);

    const QStringList& chosen() const { return m_chosen; }
    const QString& typedText() const { return m_typed; }
    void setTypedText(const QString& text) { m_typed = text; }
    // The product's quick notes as stored (shown so), and whether one is chosen (compared trimmed).
    const QStringList& quickNotes() const { return m_quickNotes; }
    bool isChosen(const QString& quickNote) const { return m_chosen.contains(quickNote.trimmed()); }
    void toggle(const QString& quickNote);
    void removeChosen(const QString& quickNote) { m_chosen.removeAll(quickNote); }

    // The joined note; none when it is empty.
    std::optional<QString> finalNote() const;

private:
    QStringList m_quickNotes;
    QStringList m_chosen;
    QString m_typed;
};

// The service fee field: an optional '-', digits and one ',' or '.', seven characters at most.
namespace service_fee_text {
inline constexpr int maxLength = 7;
// The pattern the field accepts while typing.
QString inputPattern();
// The percent the text holds (a comma reads as the decimal point); an empty or unreadable text gives 0.
double read(const QString& text);
// The field's first text: the percent rounded to a whole number.
QString write(double percent);
} // namespace service_fee_text

} // namespace mesavo
