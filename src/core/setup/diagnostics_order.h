#pragma once

#include "models/diagnostics.h"

#include <QList>

namespace mesavo::setup {

// Worst first: error 0, warning 1, unknown 2, ok 3.
int attentionRank(DiagnosticStatus status);

// The results that need attention, by rank; equal ranks keep the manager's order.
QList<DiagnosticResult> attentionList(const QList<DiagnosticResult>& results);
// The optional and informational results, in the manager's order.
QList<DiagnosticResult> informationalList(const QList<DiagnosticResult>& results);

// The summary card's total order: rank, then the check id compared as text.
bool comparePriority(const DiagnosticResult& a, const DiagnosticResult& b);
// The results that need attention, in comparePriority order.
QList<DiagnosticResult> pendingItems(const QList<DiagnosticResult>& results);

struct DiagnosticCounts {
    int attention = 0;
    int warnings = 0;
    int errors = 0;
};
// Counts over the results that need attention only.
DiagnosticCounts countAttention(const QList<DiagnosticResult>& results);

// The card's review chip: what it is titled after the first pending item's status.
enum class ReviewShortcut { fixNow, review, viewSettings };
ReviewShortcut reviewShortcutFor(DiagnosticStatus status);

// What the summary card shows for one run of the hub.
struct SummaryCardPlan {
    bool visible = true;
    bool failed = false;
    bool setupShortcut = false;
    // The first pending item names a settings section.
    bool reviewShortcut = false;
    QList<DiagnosticResult> pending; // all of them; the card draws the first three
    int beyondShown = 0;             // pending items past the third
    DiagnosticCounts counts;
};
enum class SummaryRunPhase { waiting, answered, failed };
SummaryCardPlan planSummaryCard(SummaryRunPhase phase, const QList<DiagnosticResult>& results, bool setupCompleted);

} // namespace mesavo::setup
