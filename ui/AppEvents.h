// The application-wide message hook: sees every message the application's
// own loop takes from the queue, before it is dispatched.  Native modal
// loops (menus, message boxes) dispatch on their own and bypass it.
#pragma once

#include <functional>

#include "ui/Classes.h"
#include "ui/Types.h"

namespace wendrel::ui {

using TMsg = plat::Message;
using TMessageEvent = std::function<void(TMsg& msg, bool& handled)>;

class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* owner);
    ~TApplicationEvents() override;
    TMessageEvent OnMessage;
    void DoMessage(TMsg& msg, bool& handled) {
        if (OnMessage) OnMessage(msg, handled);
    }
};

// Brings the visual-styles manifest into the executable; nothing at run time.
class TXPManifest : public TComponent {
public:
    using TComponent::TComponent;
};

}  // namespace wendrel::ui
