#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

namespace mesavo {

// The project's one listener list for observable records and state: listeners learn of a change after it
// took effect. A copy of an observable starts without listeners (they belong to the object they watched).
class ChangeNotifier {
public:
    using Listener = std::function<void()>;
    using ListenerId = quint64;

    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) noexcept {}
    ChangeNotifier& operator=(const ChangeNotifier&) noexcept { return *this; }
    virtual ~ChangeNotifier() = default;

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    bool hasListeners() const { return !m_listeners.empty(); }

    // Calls every listener registered when the call began; listeners may add or remove listeners meanwhile.
    void notifyListeners();

private:
    struct Entry {
        ListenerId id;
        Listener listener;
    };
    std::vector<Entry> m_listeners;
    ListenerId m_nextId = 1;
};

} // namespace mesavo
