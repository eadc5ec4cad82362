#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;

namespace mesavo::ui {

// Qt's own texts (the file dialogs' "Look in", "File name", "Open", "Cancel", the standard buttons) in the
// interface language, from the Qt translations the system installs. One translator at a time: a new
// language replaces the one before.
class QtTranslations {
public:
    static QtTranslations& instance();
    ~QtTranslations();

    // localeName: the catalogue's ("pt_BR", "pt", "en", "es", "fr"). folder: empty takes Qt's translations
    // folder. False when no file of that language is there: Qt's English texts then show.
    bool apply(const QString& localeName, const QString& folder = {});
    // Back to Qt's English texts.
    void clear();
    // The file loaded now; empty when none is.
    QString loadedFile() const { return m_loaded; }

    // The files tried for a language, best first (European Portuguese falls back on Brazilian texts).
    static QStringList candidates(const QString& localeName);

private:
    std::unique_ptr<QTranslator> m_translator;
    QString m_loaded;
};

} // namespace mesavo::ui
