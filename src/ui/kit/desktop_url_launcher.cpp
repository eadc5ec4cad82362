#include "kit/desktop_url_launcher.h"

#include <QDesktopServices>
#include <QUrl>

namespace mesavo::ui {

std::optional<QUrl> DesktopUrlLauncher::linkOf(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl link(trimmed, QUrl::StrictMode);
    // A link without a scheme would be taken as a local file.
    if (!link.isValid() || link.scheme().isEmpty())
        return std::nullopt;
    return link;
}

QCoro::Task<bool> DesktopUrlLauncher::launch(QString url)
{
    const auto link = linkOf(url);
    co_return link && QDesktopServices::openUrl(*link);
}

} // namespace mesavo::ui
