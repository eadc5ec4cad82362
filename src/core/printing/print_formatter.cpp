/*
 * Turns amounts, dates, payment methods and order titles into receipt text, with widths counted in
 * characters. Words come from a catalogue given or looked up at construction. For an amount line,
 * writeAmountLine formats the money, works out the room left beside it, has wrapAmountLabel break
 * the label so that its last line fits there, and fills the gap with spaces so the amount ends at
 * the right edge.
 */
#include "printing/print_formatter.h"

#include "l10n/app_localizations_lookup.h"
#include "models/currency_format.h"
#include "models/localization_preferences.h"
#include "state/orders/order_number_service.h"

namespace mesavo {

namespace {

// Falls back to Brazilian Portuguese when the interface language cannot be looked up. The fallback
// is not guarded, so its own failure would leave the constructor.
std::shared_ptr<const AppLocalizations> interfaceCatalogue()
{
    try {
        return lookupInterfaceAppLocalizations();
    } catch (const std::exception&) {
        return lookupAppLocalizations(AppLocale{QStringLiteral("pt"), QStringLiteral("BR")});
    }
}

// Pads but does not cut: 7 gives "07", 123 stays "123".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); }

} // namespace

PrintFormatter::PrintFormatter() : m_l10n(interfaceCatalogue()) {}

// The catalogue must not be null; the naming methods dereference it unchecked.
PrintFormatter::PrintFormatter(std::shared_ptr<const AppLocalizations> l10n) : m_l10n(std::move(l10n)) {}

QString PrintFormatter::center(const QString& text, int width)
{
    // Text that is too long is returned whole, not cut.
    if (text.size() >= width)
        return text;
    const qsizetype gap = width - text.size();
    // An odd gap puts the extra space on the right: "abc" in 8 gets 2 before and 3 after.
    const qsizetype before = gap / 2;
    return QString(before, u' ') + text + QString(gap - before, u' ');
}

namespace {

// Greedy lines of at most limit characters, each starting with indent when that leaves room for text.
QStringList wrapWords(const QStringList& words, const QString& indent, int limit)
{
    // Dropping an indent as wide as the limit keeps textRoom at 1 or more, given a limit of at
    // least 1. With no room the cutting loop below would not end.
    const QString lead = indent.size() < limit ? indent : QString();
    const qsizetype textRoom = limit - lead.size();
    QStringList lines;
    QString current;
    for (QString word : words) {
        if (!current.isEmpty() && current.size() + 1 + word.size() <= limit) {
            current += u' ' + word;
            continue;
        }
        if (!current.isEmpty())
            lines << current;
        // With limit 10 and indent 2, a word of 20 is cut into 8, 8 and 4; the 4 opens a line that
        // later words may join.
        while (word.size() > textRoom) {
            lines << lead + word.left(textRoom);
            word = word.mid(textRoom);
        }
        current = lead + word;
    }
    // Without words there is still one empty line, so callers can take the last one.
    if (!current.isEmpty() || lines.isEmpty())
        lines << current;
    return lines;
}

} // namespace

QStringList PrintFormatter::wrapAmountLabel(const QString& label, int width, int lastRoom)
{
    // Without room beside the amount, breaking the label would not help.
    if (lastRoom < 1 || label.size() <= lastRoom)
        return {label};
    qsizetype indentSize = 0;
    while (indentSize < label.size() && label[indentSize] == u' ')
        ++indentSize;
    const QString indent = label.left(indentSize);
    const QStringList words = label.mid(indentSize).split(u' ', Qt::SkipEmptyParts);
    // Wrapped at full width first, since only the last line shares its row with the amount.
    QStringList lines = wrapWords(words, indent, qMax(width, lastRoom));
    if (lines.last().size() <= lastRoom)
        return lines;
    // The last line is too long to share with the amount: its last word goes down to a line of its own
    // beside the amount, the rest stays where it is.
    const QString last = lines.takeLast();
    const bool indented = !indent.isEmpty() && last.startsWith(indent);
    const QString lead = indented ? indent : QString();
    QStringList lastWords = last.mid(lead.size()).split(u' ', Qt::SkipEmptyParts);
    if (lastWords.size() < 2 || lead.size() + lastWords.last().size() > lastRoom) {
        // One word, or a last word too long even alone: cut at the room left.
        lines << wrapWords(lastWords, indent, lastRoom);
        return lines;
    }
    // "Taxa de entrega" with width 20 and room 10 becomes "Taxa de" and "entrega".
    const QString moved = lastWords.takeLast();
    lines << lead + lastWords.join(u' ');
    lines << lead + moved;
    return lines;
}

void PrintFormatter::writeAmountLine(QString& buffer, const QString& label, double amount, int width)
{
    const QString value = formatCurrencyBr(amount);
    const qsizetype room = width - value.size() - 1;
    const QStringList lines = wrapAmountLabel(label, width, int(room));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        buffer += lines[i] + u'\n';
    const QString& shown = lines.last();
    qsizetype spaces = width - shown.size() - value.size();
    // Happens when the amount leaves no room: the line then runs past the width instead of joining
    // label and amount.
    if (spaces < 1)
        spaces = 1;
    buffer += shown + QString(spaces, u' ') + value + u'\n';
}

QString PrintFormatter::formatCurrencyBr(double amount)
{
    // The screens' money text: the store's currency in the interface language's number format.
    return LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).formatPlain(amount);
}

QString PrintFormatter::dateTimeText(const LocalDateTime& m) { return dateText(m) + u' ' + timeText(m); }

QString PrintFormatter::dateText(const LocalDateTime& m)
{
    return twoDigits(m.day()) + u'/' + twoDigits(m.month()) + u'/' + QStringLiteral("%1").arg(m.year(), 4, 10, QChar(u'0'));
}

QString PrintFormatter::shortDateText(const LocalDateTime& m)
{
    // The remainder keeps two digits: 2005 gives "05".
    return twoDigits(m.day()) + u'/' + twoDigits(m.month()) + u'/' + twoDigits(m.year() % 100);
}

QString PrintFormatter::timeText(const LocalDateTime& m) { return twoDigits(m.hour()) + u':' + twoDigits(m.minute()); }

QString PrintFormatter::paymentMethodName(const std::optional<QString>& method) const
{
    const QString key = method.value_or(QString()).trimmed().toLower();
    if (key == u"debit" || key == u"debito")
        return m_l10n->debitCard();
    if (key == u"credit" || key == u"credito")
        return m_l10n->creditCard();
    if (key == u"cash" || key == u"dinheiro")
        return m_l10n->cash();
    if (key == u"pix")
        return QStringLiteral("PIX");
    // An unknown method is returned as it was given, with its case and spaces; a key that is not
    // empty proves that method has a value.
    if (!key.isEmpty())
        return *method;
    return m_l10n->otherPaymentMethod();
}

// Keep these keys equal to the cash ones in paymentMethodName, or a payment could be named cash
// without counting as cash.
bool PrintFormatter::isCashMethod(const QString& method)
{
    const QString key = method.trimmed().toLower();
    return key == u"dinheiro" || key == u"cash";
}

QString PrintFormatter::genericOrderTitle(const GenericOrder& order) const
{
    switch (order.type) {
    case GenericOrderType::mesa:
        // An empty label leaves a trailing space here, unlike the other types.
        return m_l10n->table() + u' ' + order.label;
    case GenericOrderType::balcao:
        return order.label.isEmpty() ? m_l10n->counter() : m_l10n->counter() + u' ' + order.label;
    case GenericOrderType::delivery:
        return order.label.isEmpty() ? m_l10n->delivery() : m_l10n->delivery() + u' ' + order.label;
    }
    return order.label;
}

std::optional<QString> PrintFormatter::genericOrderNumberTitle(const GenericOrder& order) const
{
    if (!order.orderNumber)
        return std::nullopt;
    return m_l10n->orderNumber(OrderNumberService::format(*order.orderNumber));
}

} // namespace mesavo
