#include "models/change_notifier.h"

#include <algorithm>

namespace mesavo {

ChangeNotifier::ListenerId ChangeNotifier::addListener(Listener listener)
{
    const ListenerId id = m_nextId++;
    m_listeners.push_back({id, std::move(listener)});
    return id;
}

void ChangeNotifier::removeListener(ListenerId id)
{
    std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
}

void ChangeNotifier::notifyListeners()
{
    if (m_listeners.empty())
        return;
    // Work on a snapshot of ids so listeners may change the list; a listener removed meanwhile is skipped.
    std::vector<ListenerId> ids;
    ids.reserve(m_listeners.size());
    for (const Entry& e : m_listeners)
        ids.push_back(e.id);
    for (ListenerId id : ids) {
        const auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_listeners.end())
            continue;
        Listener copy = it->listener; // the listener may remove itself
        copy();
    }
}

} // namespace mesavo
