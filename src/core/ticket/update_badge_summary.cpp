/*
 * Tallies updates by kind in one pass, appending a kind when it is first met, so A, B, A gives A
 * 2, B 1 and a total of 3.
 */
#include "ticket/update_badge_summary.h"

namespace mesavo {

UpdateBadgeSummary UpdateBadgeSummary::of(const QList<GarcomUpdate>& updates)
{
    UpdateBadgeSummary summary;
    for (const auto& update : updates) {
        auto it = std::find_if(summary.counts.begin(), summary.counts.end(),
                               [&](const auto& entry) { return entry.first == update.type; });
        if (it == summary.counts.end())
            summary.counts.append({update.type, 1});
        else
            ++it->second;
        ++summary.total;
    }
    return summary;
}

} // namespace mesavo
