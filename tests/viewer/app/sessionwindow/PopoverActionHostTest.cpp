#include "viewer/app/sessionwindow/PopoverActionHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "viewer/app/ViewerControllerFixture.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/config/VuLanguage.h"

namespace {

using test::app::RecordingView;
using viewer::PopoverActionHost;
using viewer::ViewerController;

class PopoverActionHostTest : public test::app::ViewerControllerFixture<> {};

TEST_F(PopoverActionHostTest, TheWindowCarriesOutWhatItOffersAndLogsTheRest) {
    // Every session-window operation of the popovers' entries is either
    // carried out here or waits for its feature.
    int carried = 0;
    for (const auto& action : viewer::popover::actions()) {
        if (action.target != viewer::popover::Target::Viewer) continue;
        if (PopoverActionHost::carriesOut(action.operation)) ++carried;
    }
    EXPECT_EQ(carried, 6);
    for (const char* operation :
         {"disconnectSession", "FullScreenView", "requestNewImage", "WinStart", "WinCharm", "WinAdvanced"}) {
        EXPECT_TRUE(PopoverActionHost::carriesOut(operation)) << operation;
    }
    for (const char* operation : {"handleVoIPCallClick", "DownloadSelectedFiles", "restartShell"}) {
        EXPECT_FALSE(PopoverActionHost::carriesOut(operation)) << operation;
    }

    PopoverActionHost host(controller);
    int switches = 0;
    host.switchFullScreen = [&] { ++switches; };
    host.isFullScreen = [] { return true; };
    host.popoverOperation("FullScreenView", {});
    EXPECT_EQ(switches, 1);
    EXPECT_TRUE(host.remoteDesktopFullScreen());
    // Not offered yet: nothing happens in the window; the Windows keys
    // need a connection.
    host.popoverOperation("WinStart", {});
    host.popoverOperation("initializeRmtSysShellCmd", "normal");
    // Without a connection there is no picture to ask for.
    host.popoverOperation("requestNewImage", {});
    EXPECT_TRUE(view->calls.empty());
    // The file-transfer entries go to the file tab, once it is there.
    std::vector<std::string> fileOperations;
    host.popoverOperation("DownloadSelectedFiles", {});
    host.fileTransferOperation = [&](std::string_view operation) {
        fileOperations.emplace_back(operation);
        return operation == "DownloadSelectedFiles";
    };
    host.popoverOperation("DownloadSelectedFiles", {});
    host.popoverOperation("restartShell", {});
    EXPECT_EQ(fileOperations, (std::vector<std::string>{"DownloadSelectedFiles", "restartShell"}));

    host.popoverOperation("disconnectSession", {});
    ASSERT_EQ(view->calls.size(), 1u);
    EXPECT_EQ(view->calls[0].rfind("alert:are_you_sure|disconnect_confirm|", 0), 0u) << view->calls[0];

    // The host does not keep the controller alive.
    controller.reset();
    main->drain();
    host.popoverOperation("disconnectSession", {});
}

}  // namespace
