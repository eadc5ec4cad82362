#pragma once

#include "l10n/app_locale.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace mesavo::test {

// A fresh, empty application-data folder for one test. The user's data folders are redirected to it for
// the test's life, so nothing a test does reaches real data.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    QByteArray m_oldConfigHome;
};

// Pins the process locale (LANG/LC_ALL, QLocale's default) and the application's interface-language code
// for one test, and puts back what was there before.
class ScopedLocale {
public:
    // systemLocale like "pt_BR"; appLocaleCode as stored under "app_locale_code" (none = follow the system).
    explicit ScopedLocale(const QString& systemLocale, std::optional<QString> appLocaleCode = std::nullopt);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QByteArray m_oldLang;
    QByteArray m_oldLcAll;
    QLocale m_oldDefault;
    std::optional<QString> m_oldAppCode;
};

// Pins the business currency code (none = the locale's default) for one test.
class ScopedCurrency {
public:
    explicit ScopedCurrency(std::optional<QString> code);
    ~ScopedCurrency();
    ScopedCurrency(const ScopedCurrency&) = delete;
    ScopedCurrency& operator=(const ScopedCurrency&) = delete;

private:
    std::optional<QString> m_old;
};

} // namespace mesavo::test
