#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

namespace mesavo::ui {

// Card pictures, read off the UI thread. The path comes from the catalog (a restored backup can set it to
// anything): only a regular file of at most 8 MiB (after resolving links) is read, with an allocation limit,
// scaled to the card. Results are cached by path, size and modification time; anything unreadable gives a
// null image, and the card keeps its placeholder.
class ProductImageLoader : public QObject {
    Q_OBJECT
public:
    static ProductImageLoader& instance();

    static constexpr qint64 maxFileBytes = 8 * 1024 * 1024;

    // Calls done on the UI thread with the picture cropped to fill the size (null when it cannot be read),
    // at once when cached; receiver guards the call.
    void load(const QString& path, const QSize& size, QObject* receiver, std::function<void(const QImage&)> done);
    // The reading itself, for any thread.
    static QImage read(const QString& path, const QSize& size);
    void clearCache() { m_cache.clear(); }

private:
    QHash<QString, QImage> m_cache;
};

} // namespace mesavo::ui
