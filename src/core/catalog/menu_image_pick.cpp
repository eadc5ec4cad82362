/*
 * Copies a picked picture into a folder under a time-stamped name, shrinking it when it is too
 * wide. pickAndStore awaits the picker and hands the path to store, which checks, reads and
 * decodes the file before it touches the folder. A refused file gives an empty optional without a
 * reason.
 */
#include "catalog/menu_image_pick.h"

#include "catalog/product_form_save.h"
#include "models/clock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace mesavo::catalog {

QString MenuImageStore::destinationFor(const QString& chosenPath, const QString& folder, qint64 epochMilliseconds)
{
    // Only the part after the last dot counts: "a.b.PNG" gives ".PNG".
    const QString suffix = QFileInfo(chosenPath).suffix();
    const QString extension = suffix.isEmpty() ? QStringLiteral(".jpg") : QStringLiteral(".") + suffix;
    return QDir(folder).filePath(QStringLiteral("produto_cardapio_") + QString::number(epochMilliseconds) + extension);
}

std::optional<QString> MenuImageStore::store(const QString& chosenPath, const QString& folder, qint64 epochMilliseconds)
{
    const QFileInfo info(chosenPath);
    if (!info.isFile() || info.size() > kMaxFileBytes)
        return std::nullopt;
    QFile source(chosenPath);
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = source.readAll();
    // Refuses a short read, or a file whose size changed after it was measured.
    if (bytes.size() != info.size())
        return std::nullopt;

    QByteArray decodeCopy = bytes;
    QBuffer buffer(&decodeCopy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(256); // megabytes: a 20 MiB file may still claim a huge canvas
    // Asked before read(), because the reader reports no format once the image has been consumed.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;

    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QString destination = destinationFor(chosenPath, folder, epochMilliseconds);
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return std::nullopt;
    // The aspect ratio is kept: 2560 x 1440 becomes 1280 x 720. An image exactly 1280 wide keeps
    // its original bytes.
    if (image.width() > kMaxWidth) {
        const QImage scaled = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
        QImageWriter writer(&out, format.isEmpty() ? QByteArray("jpeg") : format);
        if (writer.format() == "jpeg" || writer.format() == "jpg")
            writer.setQuality(kJpegQuality);
        if (!writer.write(scaled))
            return std::nullopt; // the save file is dropped unwritten
    } else if (out.write(bytes) != bytes.size()) {
        return std::nullopt;
    }
    // The destination name only gets the new content here; every earlier return discards the
    // temporary file.
    if (!out.commit())
        return std::nullopt;
    return destination;
}

// The picker is taken by shared pointer and the folder by value, so both survive while the
// coroutine is suspended.
QCoro::Task<MenuImageStore::Outcome> MenuImageStore::pickAndStore(std::shared_ptr<MenuImagePicker> picker, QString folder)
{
    Outcome outcome;
    std::optional<QString> chosen;
    try {
        auto picking = picker->pickImage();
        chosen = co_await std::move(picking);
    } catch (const MenuImagePickerError& error) {
        // This handler must precede the std::exception one, which would otherwise catch the
        // picker's errors as well and lose their text.
        if (error.code() != QLatin1String("already_active"))
            outcome.errorMessage = ProductFormSave::readErrorMessage(error);
        co_return outcome;
    } catch (const std::exception&) {
        co_return outcome;
    }
    if (!chosen)
        co_return outcome;
    outcome.path = store(*chosen, folder, Clock::currentEpochMilliseconds());
    co_return outcome;
}

} // namespace mesavo::catalog
