/*
 * Checks how locale names are split into language and country, and how the preferred locales are
 * drawn from LANGUAGE and the pinned system locale.
 */
#include "l10n/app_locale.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using mesavo::AppLocale;

namespace {
// Sets LANGUAGE for one test and puts back what was there.
class ScopedLanguageList {
public:
    explicit ScopedLanguageList(const QByteArray& value)
        : m_old(qgetenv("LANGUAGE"))
        , m_wasSet(qEnvironmentVariableIsSet("LANGUAGE"))
    {
        qputenv("LANGUAGE", value);
    }
    ~ScopedLanguageList()
    {
        if (m_wasSet)
            qputenv("LANGUAGE", m_old);
        else
            qunsetenv("LANGUAGE");
    }

private:
    QByteArray m_old;
    // Needed because qgetenv returns an empty value both for an unset variable and for one set to
    // nothing.
    bool m_wasSet;
};
} // namespace

TEST(AppLocale, ReadsLocaleNames)
{
    EXPECT_EQ(AppLocale::fromName("pt_BR.UTF-8"), (AppLocale{"pt", "BR"}));
    EXPECT_EQ(AppLocale::fromName("pt-BR"), (AppLocale{"pt", "BR"}));
    // The script part is dropped, as are the encoding and the "@euro" modifier in the other cases.
    EXPECT_EQ(AppLocale::fromName("sr_Latn_RS"), (AppLocale{"sr", "RS"}));
    EXPECT_EQ(AppLocale::fromName("pt"), (AppLocale{"pt", ""}));
    EXPECT_EQ(AppLocale::fromName("de_DE@euro").toString(), "de_DE");
}

TEST(AppLocale, PreferredLocalesFollowTheLanguageList)
{
    mesavo::test::ScopedLocale pinned(QStringLiteral("de_DE"));
    ScopedLanguageList languages("fr_CA:pt:fr_CA");
    // The repeated fr_CA is kept once, at its first place, and the system locale follows the list.
    EXPECT_EQ(AppLocale::systemPreferred(), (QList<AppLocale>{{"fr", "CA"}, {"pt", ""}, {"de", "DE"}}));
}

TEST(AppLocale, PreferredLocalesWithoutALanguageList)
{
    mesavo::test::ScopedLocale pinned(QStringLiteral("es_MX"));
    ScopedLanguageList languages("");
    EXPECT_EQ(AppLocale::systemPreferred(), (QList<AppLocale>{{"es", "MX"}}));
}
