/*
 * Enters the component in the application's message hooks on construction and takes it out on
 * destruction, if an application exists.
 */
#include "ui/AppEvents.h"

#include "ui/Forms.h"

namespace wendrel::ui {

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) {
    if (Application != nullptr) Application->AddMessageHook(this);
}

TApplicationEvents::~TApplicationEvents() {
    if (Application != nullptr) Application->RemoveMessageHook(this);
}

}  // namespace wendrel::ui
