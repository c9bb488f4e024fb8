// The process's opener of addresses: what is not opened is said once, by
// no opener or by a desktop that takes nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/URLOpener.h"

namespace {

using platform::RecordingURLOpener;
using platform::URLOpener;

TEST(URLOpener, WhatIsNotOpenedIsSaidOnce) {
    int notOpened = 0;
    EXPECT_FALSE(URLOpener::open("https://example.com/a", [&] { ++notOpened; })) << "no opener installed";
    EXPECT_EQ(notOpened, 1);

    RecordingURLOpener desktop;
    EXPECT_TRUE(URLOpener::open("https://example.com/b", [&] { ++notOpened; }));
    EXPECT_EQ(notOpened, 1);
    desktop.refuseAll();
    EXPECT_TRUE(URLOpener::open("mailto:?subject=c", [&] { ++notOpened; }));
    EXPECT_EQ(notOpened, 2);
    EXPECT_TRUE(URLOpener::open("file:///tmp/d"));
    EXPECT_EQ(desktop.opened(), std::vector<std::string>{"https://example.com/b"});
    EXPECT_EQ(desktop.refused(), (std::vector<std::string>{"mailto:?subject=c", "file:///tmp/d"}));
}

}  // namespace
