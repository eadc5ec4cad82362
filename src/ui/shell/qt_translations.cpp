/*
 * Loads one of Qt's own translation catalogues and installs it in the application. apply() tries
 * the names from candidates() in order and swaps the translator; clear() takes it out again.
 */
#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace mesavo::ui {

QtTranslations& QtTranslations::instance()
{
    static QtTranslations translations;
    return translations;
}

QtTranslations::~QtTranslations() = default;

// "pt_BR" gives qtbase_pt_BR, then qtbase_pt. "pt" gives qtbase_pt_PT, qt_pt_PT, qtbase_pt_BR,
// qtbase_pt. "en" gives only qtbase_en.
QStringList QtTranslations::candidates(const QString& localeName)
{
    const QString language = localeName.section(u'_', 0, 0);
    QStringList names;
    if (localeName != language)
        names << QStringLiteral("qtbase_") + localeName;
    // Debian ships European Portuguese only in the older catalogue of all of Qt.
    if (language == QLatin1String("pt") && localeName == language)
        names << QStringLiteral("qtbase_pt_PT") << QStringLiteral("qt_pt_PT") << QStringLiteral("qtbase_pt_BR");
    names << QStringLiteral("qtbase_") + language;
    names.removeDuplicates();
    return names;
}

bool QtTranslations::apply(const QString& localeName, const QString& folder)
{
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto next = std::make_unique<QTranslator>();
    QString loaded;
    for (const QString& name : candidates(localeName)) {
        if (next->load(name, where)) {
            // The real path is asked for because load() also tries shorter forms of the name, so
            // the file may differ from the candidate.
            loaded = next->filePath();
            break;
        }
    }
    // Runs even when nothing was found, so the previous language does not stay on screen.
    clear();
    if (loaded.isEmpty())
        return false;
    QCoreApplication::installTranslator(next.get());
    // The application does not own an installed translator, so it must be kept alive here.
    m_translator = std::move(next);
    m_loaded = loaded;
    return true;
}

void QtTranslations::clear()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    m_loaded.clear();
}

} // namespace mesavo::ui
