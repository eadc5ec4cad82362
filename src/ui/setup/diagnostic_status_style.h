#pragma once

#include "kit/material_icon.h"
#include "models/diagnostics.h"

#include <QColor>
#include <QString>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// One presentation of a health-check status, shared by the diagnostics screen and the summary card.
struct DiagnosticStatusStyle {
    QString label;
    QColor color;
    MaterialIcon icon = MaterialIcon::helpOutline;
    int rank = 3; // error 0, warning 1, unknown 2, ok 3

    static DiagnosticStatusStyle of(DiagnosticStatus status, const AppLocalizations& l10n);
    static QColor colorOf(DiagnosticStatus status);
    static MaterialIcon iconOf(DiagnosticStatus status);
};

namespace diagcolors {
inline const QColor red{0xE5, 0x39, 0x35};
inline const QColor orange{0xF5, 0x7C, 0x00};
inline const QColor blueGrey{0x54, 0x6E, 0x7A};
inline const QColor green{0x43, 0xA0, 0x47};
// The card's counters and header.
inline const QColor counterOrange{0xFB, 0x8C, 0x00};
inline const QColor accent{0xB9, 0x4C, 0x2D};
} // namespace diagcolors

// The colour at an opacity, as a style sheet's rgba().
QString diagnosticsRgba(const QColor& color, double alpha);

} // namespace mesavo::ui
