#pragma once

#include <QFont>
#include <QString>

namespace mesavo::ui {

// The typefaces bundled in data/fonts: Roboto for body text, a geometric face for titles and labels, the
// Material icon font. Nothing is fetched at run time; a face that fails to load falls back to the next.
class DesktopFonts {
public:
    // Registers every font file in the folder. False when the icon font is missing (icons then draw as
    // empty boxes, so the caller logs it). Safe to call more than once.
    static bool load(const QString& fontsFolder);
    // data/fonts beside the executable.
    static QString defaultFolder();

    static QString bodyFamily();
    static QString titleFamily();
    static QString iconFamily();

    static QFont body(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont title(int pixelSize, QFont::Weight weight = QFont::DemiBold);
    static QFont icon(int pixelSize);
};

} // namespace mesavo::ui
