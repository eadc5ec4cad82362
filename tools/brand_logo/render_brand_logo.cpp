// Renders the kit's brand mark into the product logo files the exports and printouts read:
// render_brand_logo <folder> writes Mesavo_logo_512x512.png and Mesavo_logo_1024x1024.png there.

#include "kit/brand_mark.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_brand_logo <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    for (const int size : {512, 1024}) {
        const QString name = QStringLiteral("Mesavo_logo_%1x%1.png").arg(size);
        QImage image = mesavo::ui::BrandMark::pixmap(size).toImage();
        // One pixel per point, whatever the screen's scale.
        if (image.width() != size)
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!image.save(folder.filePath(name)))
            return 1;
    }
    return 0;
}
