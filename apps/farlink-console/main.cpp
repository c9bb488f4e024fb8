// The technician console: signs a technician in, shows devices and the
// support-request queue, and launches viewers.

#include "console/appui/AppDelegate.h"
#include "console/appui/ConsoleWebPages.h"

int main(int argc, char* argv[]) { return console::AppDelegate::runApplication(argc, argv, console::webEngineTabs()); }
