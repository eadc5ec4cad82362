#pragma once

// The server page's reading of a failed start and of the host's log lines.

#include "l10n/app_localizations.h"
#include "models/local_date_time.h"

#include <QString>
#include <optional>

namespace mesavo::lan {

// Whether a start failure means that another program holds the port. Besides the phrases other platforms
// give, Qt's own "The bound address is already in use" (after the host's "Falha ao abrir a porta 43210: ").
bool isDesktopServerPortConflict(const std::optional<QString>& error);

// The host's start failure as the server page shows it: its own failures in the catalogue, what the
// system said as it said it.
QString desktopServerFailureText(const AppLocalizations& l10n, const QString& error);

// One host log line as the page's events show it.
struct DesktopLogEvent {
    QString message;
    LocalDateTime time;

    // The message in the chosen language when it is one of the host's lines for people, else as logged.
    QString shownMessage(const AppLocalizations& l10n) const;
    // "HH:MM", two blanks, the shown message.
    QString displayText(const AppLocalizations& l10n) const;
    // "[HH:MM:SS] text" gets today's date at that time and the text; any other line the given time and the
    // whole line.
    static DesktopLogEvent fromRuntimeLog(const QString& line, LocalDateTime now);
    static DesktopLogEvent fromRuntimeLog(const QString& line);
    // Whether the message tells the people at the counter something: a waiter asking in, approved,
    // refused or trusted; the server started or stopped; a waiter's order, item, payment, close or print.
    // Frames, queue steps and start-up steps stay in the log.
    bool isForPeople() const;
};

} // namespace mesavo::lan
