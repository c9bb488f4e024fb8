#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "noxautils/strings/Base64.h"
#include "support/LogCapture.h"
#include "viewer/app/launch/NoxaEndUserDelegate.h"
#include "viewer/app/config/VuLanguage.h"

using viewer::NoxaEndUserDelegate;

namespace {

std::string link(const std::string& text) {
    return "noxaeu://" + noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Dash);
}

}  // namespace

TEST(NoxaEndUserDelegate, TheLinkIsTheArgumentAfterTheFlag) {
    using Arguments = std::vector<std::string>;
    // The result is the argument right after -is_enduser. It is empty when nothing follows the
    // flag, and with two flags the first one decides.
    EXPECT_EQ(NoxaEndUserDelegate::GetDataFromURL(Arguments{"-is_enduser", "noxaeu://x"}), "noxaeu://x");
    EXPECT_EQ(NoxaEndUserDelegate::GetDataFromURL(Arguments{"-p2p", "-is_enduser"}), "");
    EXPECT_EQ(NoxaEndUserDelegate::GetDataFromURL(Arguments{"a", "-is_enduser", "b", "-is_enduser", "c"}), "b");
}

TEST(NoxaEndUserDelegate, ReadsEveryPieceAsANameWithTheNextAsItsValue) {
    struct Case {
        std::string name;
        std::string text;
        std::string serverId;
        std::string username;
        std::string requestId;
        std::string language;
    };
    // Every piece between single blanks counts, and the next piece is always the value even when
    // it is a name or empty. So "-s -bu" gives the server id "-bu" while -bu still gets "user",
    // and "-s  SRV-1" leaves the server id empty. Only "de" of the two -l values switches the
    // language.
    const Case cases[] = {
        {"complete", "-s SRV-1 -bu user -bl LK -bk RK -bid 5", "SRV-1", "user", "5", "en"},
        {"a name right after a name is the value and a name", "-s -bu user -bid 5", "-bu", "user", "5", "en"},
        {"empty pieces are values", "-s  SRV-1 -bu user", "", "user", "", "en"},
        {"four languages", "-s SRV-1 -l de", "SRV-1", "", "", "de"},
        {"not italian", "-s SRV-1 -l it", "SRV-1", "", "", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case because the language is global and an earlier case may have changed
        // it.
        viewer::VuLanguage::setLanguage("en");
        noxa::NoxaEndpointsManager endpoints;
        NoxaEndUserDelegate delegate({}, endpoints);
        // readURL takes the whole link, scheme included.
        ASSERT_TRUE(delegate.readURL(link(c.text)));
        EXPECT_EQ(delegate.getServerUID(), c.serverId);
        EXPECT_EQ(delegate.getUsername(), c.username);
        EXPECT_EQ(delegate.getRequestID(), c.requestId);
        EXPECT_EQ(viewer::VuLanguage::GetLanguage(), c.language);
    }
    viewer::VuLanguage::setLanguage("en");
}

TEST(NoxaEndUserDelegate, RefusesShortLongAndNonBase64Links) {
    // The first link is only the 9-character scheme, and the log reports that length. The second
    // has kMaxLinkLength characters of payload after the scheme. The third has a non-base64
    // character, and its logged 17 counts the whole link.
    const std::pair<std::string, std::string> cases[] = {
        {"noxaeu://", "url is incompleted... lenght: 9"},
        {"noxaeu://" + std::string(NoxaEndUserDelegate::kMaxLinkLength, 'A'), "more than"},
        {"noxaeu://LXM*U1JW", "url is not base64 (17 characters)"},
    };
    for (const auto& [url, logged] : cases) {
        SCOPED_TRACE(logged);
        LogCapture log;
        noxa::NoxaEndpointsManager endpoints;
        NoxaEndUserDelegate delegate({}, endpoints);
        auto manager = std::make_shared<viewer::CommunicationManager>(endpoints);
        EXPECT_FALSE(delegate.StartEndUserViewerFromURL(url, manager));
        EXPECT_TRUE(log.contains(logged));
        // A refused link must not pick a session type.
        EXPECT_EQ(manager->SessionType(), viewer::CommunicationManager::kUndecided);
    }
}
