// The web page's program: the same core and presenter as the desktop
// programs, compiled to WebAssembly, with the page as its window. It learns
// the ports the browser has granted, starts in an empty folder in memory
// (Browse fills it with the chosen files) and runs until Close.
#include <filesystem>

#include "serial/web/WebPorts.h"
#include "shell/web/Page.h"
#include "shell/web/WebMainWindow.h"

namespace {

constexpr const char* kStartFolder = "/Chosen files";  // what the list shows before Browse

}  // namespace

int main()
{
    std::error_code ignored;
    std::filesystem::create_directories(kStartFolder, ignored);
    std::filesystem::current_path(kStartFolder, ignored);
    ktrb::RefreshGrantedPorts();
    ktrb::WebMainWindow window(ktrb::page::Arguments());
    window.Run();
    return 0;
}
