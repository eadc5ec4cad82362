#include "l10n/app_locale.h"

#include <QRegularExpression>

namespace mesavo {

AppLocale AppLocale::fromName(const QString& name)
{
    QString base = name.section(u'.', 0, 0).section(u'@', 0, 0); // drop codeset and modifier
    const QStringList parts = base.split(QRegularExpression(QStringLiteral("[_-]")), Qt::SkipEmptyParts);
    AppLocale locale;
    if (parts.isEmpty())
        return locale;
    locale.languageCode = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // A four-letter part is a script ("Latn"); the country is two letters or three digits.
        if (part.size() == 4)
            continue;
        locale.countryCode = part;
        break;
    }
    return locale;
}

AppLocale AppLocale::fromQLocale(const QLocale& locale)
{
    return fromName(locale.name());
}

AppLocale AppLocale::system()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            return (value == u"C" || value == u"POSIX" || value.startsWith(u"C.")) ? fromName(QStringLiteral("en_US"))
                                                                                  : fromName(value);
    }
    return fromQLocale(QLocale::system());
}

} // namespace mesavo
