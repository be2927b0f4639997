#include "app/Program.h"

#include <memory>

#include "app/WendrelForm.h"
#include "tray/TrayPicture.h"

namespace wendrel {

namespace {
std::unique_ptr<ui::TApplication> theApplication;
}

void StartProgram(plat::Platform& platform) {
    theApplication = std::make_unique<ui::TApplication>(platform);
    ui::Application->Initialize();
    ui::Application->HelpFile = "";
    ui::Application->SetTitle("Wendrel");
    // Windows takes the application's icon from the executable's MAINICON;
    // elsewhere the same picture, drawn for each size a task bar asks.
    ui::TIcon icon;
    icon.LoadFromSource(TrayPicture(), "MAINICON");
    ui::Application->SetIcon(icon);
    ui::Application->CreateForm(WendrelForm);
}

void EndProgram() {
    if (theApplication) theApplication->Shutdown();
    theApplication.reset();
    WendrelForm = nullptr;
}

int RunProgram(plat::Platform& platform) {
    StartProgram(platform);
    ui::Application->Run();
    EndProgram();
    return 0;
}

}  // namespace wendrel
