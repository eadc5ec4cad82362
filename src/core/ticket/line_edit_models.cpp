/*
 * Keeps working copies for edits of an order line, so the caller's data stays untouched until a
 * result is asked for. AdditionsEditModel picks the offered products once, then changes only its
 * counts, which applied() writes into a fresh line. NoteEditModel splits a note on construction
 * and finalNote() joins the parts again. The service_fee_text functions convert between a percent
 * and its field text.
 */
#include "ticket/line_edit_models.h"

#include "items/line_note.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <cmath>

namespace mesavo {

// m_counts reads m_line, not the moved-from parameter, which relies on m_line being declared
// before it in the class. Counts of additions that are not offered are copied too.
AdditionsEditModel::AdditionsEditModel(const Product& lineProduct, GenericOrderItem line, const QList<Product>& catalog,
                                       StockSettings stock)
    : m_line(std::move(line)), m_stock(stock), m_counts(m_line.additions)
{
    for (const auto& product : catalog)
        if (product.active && product.categoryId && lineProduct.additionalCategoryIds.contains(*product.categoryId))
            m_offered.append(product);
}

const Product* AdditionsEditModel::offeredProduct(const QString& id) const
{
    for (const auto& product : m_offered)
        if (product.id == id)
            return &product;
    return nullptr;
}

bool AdditionsEditModel::tracked(const Product& addition) const
{
    return m_stock.enableStockControl && addition.stockTracking;
}

int AdditionsEditModel::availableStock(const Product& addition) const
{
    // Uses the line's original counts, not the working ones, so the figure stays fixed while
    // editing. With 3 in stock and 1 per unit on a line of 2 units, 5 are available.
    return addition.stock + m_line.additions.value(addition.id, 0) * m_line.quantity;
}

bool AdditionsEditModel::canAdd(const QString& id) const
{
    const Product* addition = offeredProduct(id);
    if (!addition)
        return false;
    if (!tracked(*addition))
        return true;
    const qint64 stock = availableStock(*addition);
    // One more per unit costs the whole line's quantity: going from 1 to 2 on a line of 2 units
    // needs 4.
    const qint64 needed = qint64(m_line.quantity) * (count(id) + 1);
    return m_stock.allowNegativeStock ? stock - needed >= m_stock.minNegativeStock : stock >= needed;
}

void AdditionsEditModel::add(const QString& id)
{
    if (canAdd(id))
        m_counts.insert(id, count(id) + 1);
}

void AdditionsEditModel::remove(const QString& id)
{
    const int current = count(id);
    // The last one removes the key, so no zero count is left in the map.
    if (current == 1)
        m_counts.remove(id);
    else if (current > 1)
        m_counts.insert(id, current - 1);
}

double AdditionsEditModel::perUnitTotal() const
{
    double total = 0;
    for (const auto& addition : m_offered)
        total += addition.price * count(addition.id);
    return total;
}

double AdditionsEditModel::subtotal(const QString& id) const
{
    const Product* addition = offeredProduct(id);
    return addition ? count(id) * addition->price * m_line.quantity : 0;
}

std::optional<AdditionsEditModel::StockLabel> AdditionsEditModel::stockLabel(const QString& id, const AppLocalizations& l10n) const
{
    const Product* addition = offeredProduct(id);
    if (!addition || !tracked(*addition))
        return std::nullopt;
    const qint64 stock = availableStock(*addition);
    const qint64 after = stock - qint64(count(id)) * m_line.quantity;
    StockLabel label;
    label.text = l10n.stockAvailableAfter(stock, after);
    if (m_stock.allowNegativeStock) {
        label.text += l10n.stockLineMinimum(m_stock.minNegativeStock);
        // With a minimum of -5, a result of -6 is red, -5 to -1 purple, and 0 or more green.
        label.tone = after < m_stock.minNegativeStock ? StockTone::red : after < 0 ? StockTone::purple : StockTone::green;
    } else {
        label.tone = after > 0 ? StockTone::green : StockTone::orange;
    }
    return label;
}

GenericOrderItem AdditionsEditModel::applied() const
{
    GenericOrderItem line = m_line;
    line.additions = m_counts;
    // Emptied first, so no earlier price lingers for an addition whose count has dropped to 0.
    line.additionPrices = {};
    for (const auto& addition : m_offered)
        if (count(addition.id) > 0)
            line.additionPrices.insert(addition.id, addition.price);
    return line;
}

// With the quick note "Sem gelo", the note "Sem gelo; pouco sal; Sem gelo" gives one chosen entry
// and the typed text "pouco sal". Repeats are dropped only among quick notes.
NoteEditModel::NoteEditModel(const Product& product, const std::optional<QString>& note) : m_quickNotes(product.quickNotes)
{
    QStringList trimmedQuick;
    for (const auto& quick : m_quickNotes)
        trimmedQuick.append(quick.trimmed());
    QStringList typed;
    for (const auto& raw : note.value_or(QString()).split(QStringLiteral("; "))) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty())
            continue;
        if (trimmedQuick.contains(piece)) {
            if (!m_chosen.contains(piece))
                m_chosen.append(piece);
        } else {
            typed.append(piece);
        }
    }
    m_typed = typed.join(QStringLiteral("; "));
}

void NoteEditModel::toggle(const QString& quickNote)
{
    toggleQuickNote(m_chosen, quickNote);
}

std::optional<QString> NoteEditModel::finalNote() const
{
    const QString note = buildFinalNote(m_chosen, m_typed);
    if (note.isEmpty())
        return std::nullopt;
    return note;
}

namespace service_fee_text {

QString inputPattern()
{
    return QStringLiteral("-?\\d*[.,]?\\d*");
}

double read(const QString& text)
{
    // Stricter than inputPattern, which lets half-typed text such as "-" or "," through: a digit
    // is required here, so those read as 0, while ",5" gives 0.5.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+[.,]?\\d*|[.,]\\d+)$"));
    const QString trimmed = text.trimmed();
    if (trimmed.size() > maxLength || !number.match(trimmed).hasMatch())
        return 0;
    QString normal = trimmed;
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normal.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString write(double percent)
{
    // Halves round away from zero, so 12.5 becomes "13".
    return std::isfinite(percent) ? QString::number(std::llround(percent)) : QStringLiteral("0");
}

} // namespace service_fee_text
} // namespace mesavo
