#pragma once

// The small dialogs the waiters' network screens share. Each opens over its parent without a nested event
// loop and completes when it closes.

#include "lan/local_net_types.h"

#include <QCoroTask>
#include <QMargins>
#include <QString>
#include <functional>
#include <optional>

class QVBoxLayout;
class QWidget;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class RoundedDialog;

// The frame every server dialog opens in: modal, deleted on close, the given width, with its column.
RoundedDialog* makeServerDialog(QWidget* parent, const QString& objectName, int width, QVBoxLayout*& column,
                                int spacing = 12, QMargins margins = QMargins(24, 22, 24, 18));

// A question with "Cancelar" and a confirm button; the confirm is red when it stops or removes something.
QCoro::Task<bool> askServerQuestion(QWidget* parent, QString title, QString body, QString cancelLabel,
                                    QString confirmLabel, bool danger);

// One PIN field of at most 6 characters, obscured. Completes with the text typed when saved, none when
// cancelled or closed; live gets every edit as it is typed.
struct ServerPinDialogTexts {
    QString title;
    QString label;
    QString hint;
    QString cancel;
    QString save;
};
QCoro::Task<std::optional<QString>> askServerPin(QWidget* parent, ServerPinDialogTexts texts, QString initial,
                                                 std::function<void(const QString&)> live = {});

// The trust-period choice: the four periods with their descriptions, the current one marked, "Fechar".
// Completes with the period chosen when it differs from the current one. The settings' form adds the
// second title line and a divider above the options.
QCoro::Task<std::optional<lan::TrustPeriod>> askTrustPeriod(QWidget* parent, const AppLocalizations& l10n,
                                                            lan::TrustPeriod current, bool settingsForm);
QString trustPeriodDescription(const AppLocalizations& l10n, lan::TrustPeriod period);

} // namespace mesavo::ui
