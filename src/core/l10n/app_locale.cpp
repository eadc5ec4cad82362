#include "l10n/app_locale.h"

#include <QLocale>

namespace mesavo {

AppLocale AppLocale::fromName(const QString& name)
{
    QString base = name.section(u'.', 0, 0).section(u'@', 0, 0); // drop codeset and modifier
    const QStringList parts = base.replace(u'-', u'_').split(u'_', Qt::SkipEmptyParts);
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

namespace {
// The locale name the process runs under, as the C library picks it; empty when none is set.
QString localeVariable()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool isPosixLocale(const QString& name) { return name == u"C" || name == u"POSIX" || name.startsWith(u"C."); }
} // namespace

AppLocale AppLocale::system()
{
    const QString value = localeVariable();
    if (!value.isEmpty())
        // The C locale names no language: it stays unsupported, so code without a screen falls back to
        // Brazilian Portuguese and the interface resolves to its first supported locale.
        return isPosixLocale(value) ? AppLocale{QStringLiteral("C"), {}} : fromName(value);
    return fromQLocale(QLocale::system());
}

QList<AppLocale> AppLocale::systemPreferred()
{
    QList<AppLocale> locales;
    if (!isPosixLocale(localeVariable())) {
        const QStringList names = qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts);
        for (const QString& name : names) {
            const AppLocale locale = fromName(name);
            if (!locale.languageCode.isEmpty() && !locales.contains(locale))
                locales.append(locale);
        }
    }
    const AppLocale main = system();
    if (!locales.contains(main))
        locales.append(main);
    return locales;
}

} // namespace mesavo
