#pragma once

#include <functional>
#include <memory>

namespace mesavo {

class AppState;

// The online-orders runtime, made by the state on first use with the state itself; it does nothing until its
// own subsystem initialises it.
class OnlineOrdersRuntimePort {
public:
    virtual ~OnlineOrdersRuntimePort() = default;
    virtual void dispose() = 0;
};

using OnlineOrdersRuntimeFactory = std::function<std::unique_ptr<OnlineOrdersRuntimePort>(AppState&)>;

} // namespace mesavo
