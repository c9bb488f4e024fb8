// The desktop's opener hands each address to xdg-open and learns from its
// exit status whether a program took it, and says so once when none did.
// The desktop here is a stand-in xdg-open that takes web addresses and
// turns everything else down, as the real one does (exit status 3) on a
// desktop without a file manager or mail program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/URLOpener.h"
#include "platform/qt/DesktopURLOpener.h"
#include "support/QtApplication.h"

namespace {

namespace fs = std::filesystem;

class DesktopURLOpenerTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        fs::create_directories(folder);
        std::ofstream(folder / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << (folder / "asked").string()
                                           << "\"\ncase \"$1\" in https://*) exit 0;; esac\nexit 3\n";
        fs::permissions(folder / "xdg-open", fs::perms::owner_all);
        path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", folder.c_str(), 1);
    }
    void TearDown() override {
        platform::URLOpener::install(nullptr);
        ::setenv("PATH", path.c_str(), 1);
        fs::remove_all(folder);
    }
    // Every opener's process has ended and its end was heard.
    static bool settled() { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); }
    std::string asked() const {
        std::ifstream in(folder / "asked");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder = fs::temp_directory_path() / ("farlink-desktop-opener-" + std::to_string(::getpid()));
    std::string path;
};

TEST_F(DesktopURLOpenerTest, WhatNoProgramTakesIsToldOnce) {
    int page = 0;
    int folderShown = 0;
    int mail = 0;
    platform::openOnDesktop(QUrl("https://help.example.com/keys?l=en"), [&] { ++page; });
    platform::openOnDesktop(QUrl::fromLocalFile("/var/log/far link"), [&] { ++folderShown; });
    // The same through the process's opener, as the programs install it.
    platform::installDesktopURLOpener();
    EXPECT_TRUE(platform::URLOpener::open("mailto:?subject=Installer&body=Run%20it", [&] { ++mail; }));
    ASSERT_TRUE(farlink::test::pumpUntil(settled));

    EXPECT_EQ(page, 0);
    EXPECT_EQ(folderShown, 1);
    EXPECT_EQ(mail, 1);
    // Each address once, whole.
    const std::string handed = asked();
    EXPECT_EQ(std::count(handed.begin(), handed.end(), '\n'), 3) << handed;
    for (const char* address : {"https://help.example.com/keys?l=en\n", "file:///var/log/far%20link\n",
                                "mailto:?subject=Installer&body=Run%20it\n"}) {
        EXPECT_NE(handed.find(address), std::string::npos) << address << " in " << handed;
    }
}

}  // namespace
