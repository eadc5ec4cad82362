#pragma once

#include "l10n/app_localizations.h"
#include "models/generic_order.h"
#include "models/local_date_time.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace mesavo {

// The layout rules every receipt body shares. Bodies are plain text for a fixed number of characters per
// line; lengths count UTF-16 units, as the printer's text does.
class PrintFormatter {
public:
    // The interface language's catalogue (pt_BR when it cannot be had).
    PrintFormatter();
    explicit PrintFormatter(std::shared_ptr<const AppLocalizations> l10n);

    const AppLocalizations& l10n() const { return *m_l10n; }

    // Never cuts: a text at least as long as the width comes back unchanged; otherwise the extra space goes
    // after the text, so the line is exactly the width long.
    static QString center(const QString& text, int width);
    // Label, spaces and the money text flush right. A label too long to leave one space before the money text
    // wraps over as many lines as it needs (wrapAmountLabel), the money text on the last; nothing is cut.
    // When the money text alone fills the line, the whole label stays on it and the line runs longer.
    static void writeAmountLine(QString& buffer, const QString& label, double amount, int width);
    // The lines of a wrapped label: each at most width long, the last at most lastRoom. Breaks fall between
    // words, inside a word only when it alone is too long; continuation lines keep the label's indent.
    static QStringList wrapAmountLabel(const QString& label, int width, int lastRoom);
    // Width times "-" and a line break.
    static QString rule(int width) { return QString(width, u'-') + u'\n'; }
    // The program's currency (the state's) as the operating system's locale writes it, no-break spaces
    // made plain.
    static QString formatCurrencyBr(double amount);
    // "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "dd/MM/yy", "HH:mm".
    static QString dateTimeText(const LocalDateTime& moment);
    static QString dateText(const LocalDateTime& moment);
    static QString shortDateText(const LocalDateTime& moment);
    static QString timeText(const LocalDateTime& moment);

    QString paymentMethodName(const std::optional<QString>& method) const;
    static bool isCashMethod(const QString& method);
    QString genericOrderTitle(const GenericOrder& order) const;
    std::optional<QString> genericOrderNumberTitle(const GenericOrder& order) const;

private:
    std::shared_ptr<const AppLocalizations> m_l10n;
};

} // namespace mesavo
