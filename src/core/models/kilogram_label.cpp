#include "models/kilogram_label.h"

#include "models/catalogue_access.h"

#include <cstdio>

namespace mesavo {

QString formatKilogramNumber(double kilograms)
{
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.3f", kilograms);
    QString text = QString::fromLatin1(buf, n);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        qsizetype end = text.size();
        while (end > point + 1 && text[end - 1] == u'0')
            --end;
        if (end == point + 1)
            end = point;
        text.truncate(end);
        text.replace(u'.', u',');
    }
    return text;
}

QString kilogramLabel(double kilograms, const AppLocalizations& l10n)
{
    return l10n.uiPesoKgValue(formatKilogramNumber(kilograms));
}

} // namespace mesavo
