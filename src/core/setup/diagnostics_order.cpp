/*
 * Ranks, filters and counts diagnostic results by how urgently they need attention, and plans the
 * summary card from them. The list functions copy the matching results into a new list, so the
 * caller's list keeps its order. planSummaryCard chains them: pendingItems sorts what needs
 * attention, countAttention counts that list, and its first entry decides the review shortcut. No
 * state is kept between calls.
 */
#include "setup/diagnostics_order.h"

#include <algorithm>

namespace mesavo::setup {

int attentionRank(DiagnosticStatus status)
{
    switch (status) {
    case DiagnosticStatus::error:
        return 0;
    case DiagnosticStatus::warning:
        return 1;
    case DiagnosticStatus::unknown:
        return 2;
    case DiagnosticStatus::ok:
        return 3;
    }
    return 3;
}

QList<DiagnosticResult> attentionList(const QList<DiagnosticResult>& results)
{
    QList<DiagnosticResult> list;
    for (const DiagnosticResult& r : results)
        if (r.needsAttention())
            list.append(r);
    // The stable sort keeps the incoming order within a rank: warning A, error B, warning C come
    // out as B, A, C.
    std::stable_sort(list.begin(), list.end(), [](const DiagnosticResult& a, const DiagnosticResult& b) {
        return attentionRank(a.status) < attentionRank(b.status);
    });
    return list;
}

QList<DiagnosticResult> informationalList(const QList<DiagnosticResult>& results)
{
    QList<DiagnosticResult> list;
    for (const DiagnosticResult& r : results)
        if (!r.needsAttention())
            list.append(r);
    return list;
}

bool comparePriority(const DiagnosticResult& a, const DiagnosticResult& b)
{
    const int ra = attentionRank(a.status);
    const int rb = attentionRank(b.status);
    if (ra != rb)
        return ra < rb;
    // Code-unit order, as the ids are plain ASCII keys.
    return QString::compare(a.check.id, b.check.id, Qt::CaseSensitive) < 0;
}

QList<DiagnosticResult> pendingItems(const QList<DiagnosticResult>& results)
{
    QList<DiagnosticResult> list;
    for (const DiagnosticResult& r : results)
        if (r.needsAttention())
            list.append(r);
    std::stable_sort(list.begin(), list.end(), comparePriority);
    return list;
}

DiagnosticCounts countAttention(const QList<DiagnosticResult>& results)
{
    DiagnosticCounts counts;
    for (const DiagnosticResult& r : results) {
        if (!r.needsAttention())
            continue;
        ++counts.attention;
        // An unknown result that needs attention raises attention alone, so attention can exceed
        // warnings plus errors: one error and one unknown give 2, 0 and 1.
        if (r.status == DiagnosticStatus::warning)
            ++counts.warnings;
        else if (r.status == DiagnosticStatus::error)
            ++counts.errors;
    }
    return counts;
}

ReviewShortcut reviewShortcutFor(DiagnosticStatus status)
{
    switch (status) {
    case DiagnosticStatus::error:
        return ReviewShortcut::fixNow;
    case DiagnosticStatus::warning:
    case DiagnosticStatus::unknown:
        return ReviewShortcut::review;
    case DiagnosticStatus::ok:
        return ReviewShortcut::viewSettings;
    }
    return ReviewShortcut::review;
}

SummaryCardPlan planSummaryCard(SummaryRunPhase phase, const QList<DiagnosticResult>& results, bool setupCompleted)
{
    SummaryCardPlan plan;
    plan.failed = phase == SummaryRunPhase::failed;
    // Until an answer arrives (or after a failure) there is nothing pending to show.
    if (phase == SummaryRunPhase::answered)
        plan.pending = pendingItems(results);
    plan.counts = countAttention(plan.pending);
    plan.setupShortcut = !setupCompleted;
    // The emptiness test has to come first, as first() needs a non-empty list.
    plan.reviewShortcut = !plan.pending.isEmpty() && !plan.pending.first().check.section.isEmpty();
    // Five pending items give 2; two give -1, which max raises to 0.
    plan.beyondShown = std::max<int>(0, int(plan.pending.size()) - 3);
    // Hidden only when an answered run has nothing pending and setup is complete; waiting and
    // failed runs stay visible.
    plan.visible = !(phase == SummaryRunPhase::answered && plan.pending.isEmpty() && !plan.setupShortcut);
    return plan;
}

} // namespace mesavo::setup
