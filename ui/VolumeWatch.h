// Hears of every change of the master volume made elsewhere: another mixer,
// another copy of the program, a media key, a new default device; never of
// our own writes, which the program already shows.  Like the timer, it has
// a hidden window of its own that the platform posts its news to.
#pragma once

#include "ui/Classes.h"
#include "ui/Forms.h"
#include "ui/Types.h"

namespace wendrel::ui {

class TVolumeWatch : public TComponent, public TWindowProcedure {
public:
    explicit TVolumeWatch(TComponent* owner);
    ~TVolumeWatch() override;

    TNotifyEvent OnChange;

    // Starts listening once every setting has been read.
    void Loaded() override;
    void WndProc(const plat::Message& msg) override;

private:
    plat::Handle window_ = 0;
};

}  // namespace wendrel::ui
