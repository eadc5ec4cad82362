/*
 * Registers the font files of a folder with Qt and records which family name each role (body,
 * title, icon) ends up with. load() writes those names into one shared record; the family getters
 * and font builders read it at call time. A font or style sheet built before load() therefore
 * keeps the default names.
 */
#include "kit/desktop_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace mesavo::ui {

namespace {

struct Families {
    QString body = QStringLiteral("Roboto");
    QString title = QStringLiteral("Roboto");
    QString icon = QStringLiteral("Material Icons");
};

// Built on first use, so a caller running during static initialisation still finds the defaults.
Families& families()
{
    static Families value;
    return value;
}

} // namespace

bool DesktopFonts::load(const QString& fontsFolder)
{
    // Starts true when the family is already known to Qt, so a folder without the icon file can
    // still succeed.
    bool iconLoaded = QFontDatabase::hasFamily(families().icon);
    const QDir dir(fontsFolder);
    // Sorted by name: of several files with the same prefix, the last that loads names the role.
    const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0)
            continue;
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty())
            continue;
        // The file name picks the role, but the stored name comes from inside the font, since Qt
        // looks fonts up by family.
        if (file.startsWith(QLatin1String("MaterialIcons"))) {
            families().icon = names.first();
            iconLoaded = true;
        } else if (file.startsWith(QLatin1String("URWGothic"))) {
            // Stands in for the brand's geometric title face, which Debian does not package.
            families().title = names.first();
        } else if (file.startsWith(QLatin1String("Roboto"))) {
            families().body = names.first();
        }
    }
    return iconLoaded;
}

QString DesktopFonts::defaultFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/fonts"));
}

QString DesktopFonts::bodyFamily() { return families().body; }
QString DesktopFonts::titleFamily() { return families().title; }
QString DesktopFonts::iconFamily() { return families().icon; }

QFont DesktopFonts::body(int pixelSize, QFont::Weight weight)
{
    QFont font(families().body);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont DesktopFonts::title(int pixelSize, QFont::Weight weight)
{
    QFont font(families().title);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont DesktopFonts::icon(int pixelSize)
{
    QFont font(families().icon);
    font.setPixelSize(pixelSize);
    // Keeps Qt from borrowing a missing glyph from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace mesavo::ui
