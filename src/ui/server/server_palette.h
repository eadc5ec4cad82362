#pragma once

#include "kit/desktop_theme.h"

#include <QColor>
#include <QString>

// The status colours of the waiters' network screens: green running or allowed, amber starting, pending or
// needing attention, red failure and the stop action, grey switched off, blue an address or an action.
namespace mesavo::ui::server_palette {

inline const QColor lanGreen{0x2E, 0x7D, 0x32};
inline const QColor lanAmber{0xB2, 0x6A, 0x00};
inline const QColor lanOrange{0xE6, 0x6A, 0x00};
inline const QColor lanRed{0xD3, 0x2F, 0x2F};
inline const QColor lanGrey{0x74, 0x7B, 0x87};
inline const QColor lanBlue{0x15, 0x65, 0xC0};

inline QString lanTint(const QColor& color, int alpha = 28)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

} // namespace mesavo::ui::server_palette
