/*
 * Picks a support row's second line; a preview that qualifies is returned untrimmed.
 */
#include "setup/operational_alert_rows.h"

namespace mesavo::setup {

QString supportReplySubtitle(const std::optional<QString>& preview, const QString& fallback)
{
    if (!preview || preview->trimmed().isEmpty())
        return fallback;
    return *preview;
}

} // namespace mesavo::setup
