/*
 * Reads product pictures on a worker thread, fits them to the wanted size and caches the results.
 * load answers at once for a missing file or a cached picture; otherwise it runs read in the
 * background and stores and delivers the image when that finishes. Callers must expect done to run
 * either inside the call or later.
 */
#include "items/product_image_loader.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace mesavo::ui {

namespace {

// Which file version was read: a changed file is read again.
QString pictureCacheKey(const QString& path, const QSize& size)
{
    const QFileInfo info(path);
    // Links are followed first, so a link and its target share one entry, and size and time are
    // those of the real file.
    const QFileInfo target(info.canonicalFilePath());
    return QStringLiteral("%1|%2x%3|%4|%5")
        .arg(target.absoluteFilePath())
        .arg(size.width())
        .arg(size.height())
        .arg(target.size())
        .arg(target.lastModified().toMSecsSinceEpoch());
}

} // namespace

ProductImageLoader& ProductImageLoader::instance()
{
    static ProductImageLoader loader;
    // Decoded pictures above this many megabytes are refused by the reader, whatever the file claims.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(64);
        return true;
    }();
    Q_UNUSED(limited);
    return loader;
}

QImage ProductImageLoader::read(const QString& path, const QSize& size)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return {};
    const QFileInfo info(resolved);
    // Never a FIFO, device or folder: those could block or flood the reader.
    if (!info.isFile() || info.isSymLink() || info.size() <= 0 || info.size() > maxFileBytes)
        return {};
    QImageReader reader(resolved);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    // Decoding straight to a reduced size saves memory. A 4000x2000 picture for 100x100 is read as
    // 200x100, which still covers the target.
    if (source.isValid() && !size.isEmpty())
        reader.setScaledSize(source.scaled(size, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull() || size.isEmpty())
        return image;
    if (image.size() != size) {
        image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Cuts the overhang evenly from both sides: 200x100 for 100x100 starts at x = 50.
        image = image.copy((image.width() - size.width()) / 2, (image.height() - size.height()) / 2, size.width(),
                           size.height());
    }
    return image;
}

void ProductImageLoader::load(const QString& path, const QSize& size, QObject* receiver,
                              std::function<void(const QImage&)> done)
{
    QPointer<QObject> guard(receiver);
    const QFileInfo info(path);
    if (!info.exists()) {
        done({});
        return;
    }
    const QString key = pictureCacheKey(path, size);
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
        done(*cached);
        return;
    }
    auto* watcher = new QFutureWatcher<QImage>(this);
    // The receiver may be gone by now; then done is skipped, but the image is still cached. A
    // failed read is cached as a null image under this key too.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key, guard, done = std::move(done)] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        m_cache.insert(key, image);
        if (guard)
            done(image);
    });
    watcher->setFuture(QtConcurrent::run([path, size] { return read(path, size); }));
}

} // namespace mesavo::ui
