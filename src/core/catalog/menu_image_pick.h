#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace mesavo::catalog {

// A failure of the image picker itself; "already_active" means another pick is open and is not shown.
class MenuImagePickerError : public std::runtime_error {
public:
    MenuImagePickerError(QString code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(std::move(code))
    {
    }
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

// Chooses one image file; none when the user chose nothing.
class MenuImagePicker {
public:
    virtual ~MenuImagePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;
};

// Puts a chosen picture into the documents folder as a product's menu photo.
class MenuImageStore {
public:
    static constexpr int kMaxWidth = 1280;
    static constexpr int kJpegQuality = 78;
    static constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;

    // "produto_cardapio_<ms>" with the chosen file's extension as typed, ".jpg" without one.
    static QString destinationFor(const QString& chosenPath, const QString& folder, qint64 epochMilliseconds);
    // Only a regular file of at most 20 MiB that decodes as an image is taken: wider than 1280 px it is
    // scaled to 1280 and written in its own format (JPEG at quality 78), else copied byte for byte. The
    // destination is written whole or not at all. The stored path, or none when nothing was written.
    static std::optional<QString> store(const QString& chosenPath, const QString& folder, qint64 epochMilliseconds);

    struct Outcome {
        std::optional<QString> path;         // the stored copy
        std::optional<QString> errorMessage; // a picker failure to show
    };
    // Asks the picker, then stores the choice under the clock's epoch milliseconds. A picker failure other
    // than "already_active" gives its text; any other failure gives nothing.
    static QCoro::Task<Outcome> pickAndStore(std::shared_ptr<MenuImagePicker> picker, QString folder);
};

} // namespace mesavo::catalog
