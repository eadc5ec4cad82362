/*
 * Builds the display name of an order from its stored label, number and type. friendlyOrderLabel
 * strips what the label holds only for storage, puts the localized word for the type in front, and
 * hands the result to combineOrderNumber, which adds the number if there is one.
 */
#include "models/order_labels.h"

#include "models/catalogue_access.h"
#include "models/order_financial_check.h"

#include <QRegularExpression>

namespace mesavo {

QString formatOrderNumber(qint64 number) { return QString::number(number).rightJustified(3, u'0'); }

QString localizedOrderNumber(const AppLocalizations& l10n, std::optional<int> number)
{
    if (!number)
        return QString();
    return l10n.orderNumber(formatOrderNumber(*number));
}

QString combineOrderNumber(const AppLocalizations& l10n, std::optional<int> number, const QString& label)
{
    const QString numberText = localizedOrderNumber(l10n, number);
    if (numberText.isEmpty())
        return label;
    // Only the test trims: the label is joined with its own spaces kept.
    if (!label.trimmed().isEmpty())
        return numberText + QStringLiteral(" • ") + label;
    return numberText;
}

QString friendlyOrderLabel(const AppLocalizations& l10n, const QString& label, std::optional<int> number,
                           GenericOrderType type)
{
    static const QRegularExpression automaticId(QStringLiteral("^order_\\d+$"));
    static const QRegularExpression tablePrefix(QStringLiteral("^(?:mesa|table)\\s+(.+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString trimmed = label.trimmed();
    // A label such as "order_1712" is dropped, which leaves just the word for the type, while
    // "order_12a" is kept as a name.
    if (automaticId.match(trimmed).hasMatch())
        trimmed.clear();
    QString rest = trimmed;
    // "Mesa 5" is cut to "5", so the word is not doubled when the localized one is added. This
    // happens for every type, not only for tables.
    if (const QRegularExpressionMatch m = tablePrefix.match(trimmed); m.hasMatch())
        rest = m.captured(1).trimmed();

    const auto withRest = [&rest](const QString& word) { return rest.isEmpty() ? word : word + u' ' + rest; };
    QString name;
    switch (type) {
    case GenericOrderType::delivery:
        name = withRest(l10n.delivery());
        break;
    case GenericOrderType::balcao:
        name = withRest(l10n.counter());
        break;
    case GenericOrderType::mesa: {
        bool isNumber = false;
        // "5" takes the numbered wording, "Varanda" follows the word for table, and an empty rest
        // fails the conversion and gives that word alone.
        const qint64 tableNumber = rest.toLongLong(&isNumber);
        name = isNumber ? l10n.tableNumber(tableNumber) : withRest(l10n.table());
        break;
    }
    }
    return combineOrderNumber(l10n, number, name);
}

QString friendlyFinancialOrderLabel(const AppLocalizations& l10n, const OrderFinancialCheck& check)
{
    return friendlyOrderLabel(l10n, check.label, check.orderNumber, check.type);
}

} // namespace mesavo
