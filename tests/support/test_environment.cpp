/*
 * Swaps process-wide state, namely environment variables, the default QLocale and the
 * application's preference codes, for the length of a test. Each constructor saves the old values
 * before its body sets new ones, and the destructor writes them back. Nested instances of one type
 * must therefore end in reverse order of creation.
 */
#include "support/test_environment.h"

#include "models/localization_preferences.h"

#include <QDir>
#include <QLocale>

namespace mesavo::test {

TempDataDir::TempDataDir()
    : m_oldDataHome(qgetenv("XDG_DATA_HOME"))
    , m_oldConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
}

TempDataDir::~TempDataDir()
{
    qputenv("XDG_DATA_HOME", m_oldDataHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

ScopedLocale::ScopedLocale(const QString& systemLocale, std::optional<QString> appLocaleCode)
    : m_oldLang(qgetenv("LANG"))
    , m_oldLcAll(qgetenv("LC_ALL"))
    , m_oldAppCode(LocalizationPreferences::currentLocaleCode())
{
    // LC_ALL overrides LANG, so both get the value; pt_BR becomes pt_BR.UTF-8.
    const QByteArray value = (systemLocale + QStringLiteral(".UTF-8")).toUtf8();
    qputenv("LANG", value);
    qputenv("LC_ALL", value);
    // m_oldDefault already holds the previous default, because a default-constructed QLocale
    // copies it and members are built before this body runs.
    QLocale::setDefault(QLocale(systemLocale));
    LocalizationPreferences::setCurrentLocaleCode(appLocaleCode);
}

ScopedLocale::~ScopedLocale()
{
    qputenv("LANG", m_oldLang);
    qputenv("LC_ALL", m_oldLcAll);
    QLocale::setDefault(m_oldDefault);
    LocalizationPreferences::setCurrentLocaleCode(m_oldAppCode);
}

ScopedCurrency::ScopedCurrency(std::optional<QString> code)
    : m_old(LocalizationPreferences::currentCurrencyCode())
{
    LocalizationPreferences::setCurrentCurrencyCode(code);
}

ScopedCurrency::~ScopedCurrency() { LocalizationPreferences::setCurrentCurrencyCode(m_old); }

} // namespace mesavo::test
