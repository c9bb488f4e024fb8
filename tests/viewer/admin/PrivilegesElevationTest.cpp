// The administrator-rights request as the agent reads it, and the rules of
// the remote-printing job files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures/admin/SystemCommandAgent.h"
#include "support/LogCapture.h"
#include "support/RecordingSender.h"
#include "viewer/admin/PrivilegesElevation.h"
#include "viewer/admin/RemotePrintingRules.h"

namespace {

using namespace viewer;
namespace fs = std::filesystem;

TEST(PrivilegesElevationTest, RecordsAsTheAgentReadsThem) {
    const auto session = std::make_shared<farlink::test::RecordingSender>();
    const PrivilegesElevation elevation(session);
    LogCapture log;

    // Each request goes out as a packet of type 8. Without credentials it is 12 bytes with command
    // 4, flag 0 and no length.
    ASSERT_TRUE(elevation.RequestElevationWithoutCredentials());
    // Five and eight characters, the 42 of the markup: 55 on the wire.
    ASSERT_TRUE(elevation.RequestElevationWithCredentials("admin", "s3cret!x"));
    // The agent reads the account exactly as it stands between the tags.
    ASSERT_TRUE(elevation.RequestElevationWithCredentials("Jörg<x>", "a<b&c\"d'"));
    ASSERT_EQ(session->sent.size(), 3u);
    for (const auto& [type, body] : session->sent) EXPECT_EQ(type, 8u);

    EXPECT_EQ(session->sent[0].second.size(), 12u);
    const auto basic = fixtures::readSystemCommand(session->sent[0].second);
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->command, 4u);
    EXPECT_EQ(basic->flag, 0);
    EXPECT_FALSE(basic->length);

    // The 16-byte header plus the 55 text bytes make 71. The 42 comes from the four tags: 10 + 11
    // + 10 + 11.
    EXPECT_EQ(session->sent[1].second.size(), 71u);
    const auto account = fixtures::readSystemCommand(session->sent[1].second);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->command, 7u);
    EXPECT_EQ(account->length, 55u);
    EXPECT_EQ(account->text, "<USERNAME>admin</USERNAME><PASSWORD>s3cret!x</PASSWORD>");

    // The agent's reader checks the length field and the checksum.
    const auto unescaped = fixtures::readSystemCommand(session->sent[2].second);
    ASSERT_TRUE(unescaped);
    // "ö" is one byte in Windows-1252: the length counts bytes.
    EXPECT_EQ(unescaped->length, 7u + 8u + 42u);
    EXPECT_EQ(session->sent[2].second.size(), 16u + 7u + 8u + 42u);
    // Markup characters in the account go as they stand, unescaped.
    EXPECT_EQ(unescaped->text, "<USERNAME>Jörg<x></USERNAME><PASSWORD>a<b&c\"d'</PASSWORD>");

    // A flipped bit is caught by the agent's checksum.
    auto damaged = session->sent[1].second;
    // Byte 20 lies in the text after the 16-byte header, so flipping a bit there changes only the
    // payload that the checksum covers.
    damaged[20] ^= 0x01;
    EXPECT_FALSE(fixtures::readSystemCommand(damaged));

    // No log line may hold the password, raw or escaped.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("a<b&c"), std::string::npos) << line;
        EXPECT_EQ(line.find("a&lt;b"), std::string::npos) << line;
    }
}

TEST(PrivilegesElevationTest, SendsNothingItCannotSendRight) {
    const auto session = std::make_shared<farlink::test::RecordingSender>();
    const PrivilegesElevation elevation(session);
    // Outside Windows-1252 the agent would read other characters.
    EXPECT_FALSE(elevation.RequestElevationWithCredentials("admin", "pass\xC5\x82"));
    EXPECT_FALSE(elevation.RequestElevationWithCredentials("\xE4\xB8\xAD", "password"));
    EXPECT_TRUE(session->sent.empty());
    using Field = PrivilegesElevation::AccountField;
    EXPECT_EQ(PrivilegesElevation::unrepresentableField("admin", "pass\xC5\x82"), Field::Password);
    // When both fields fail, the user name is reported first.
    EXPECT_EQ(PrivilegesElevation::unrepresentableField("\xE4\xB8\xAD", "\xE4\xB8\xAD"), Field::UserName);
    // "ö", "€" and markup characters are all in Windows-1252, so this account passes.
    EXPECT_EQ(PrivilegesElevation::unrepresentableField("Jörg", "€<&>"), Field::None);

    // The sender expires at the end of the block, so the weak pointer is empty and every request
    // fails.
    std::weak_ptr<PacketSender> gone;
    {
        auto ended = std::make_shared<farlink::test::RecordingSender>();
        gone = ended;
    }
    const PrivilegesElevation orphan(gone);
    EXPECT_FALSE(orphan.RequestElevationWithoutCredentials());
    EXPECT_FALSE(orphan.RequestElevationWithCredentials("admin", "password"));
}

TEST(PrivilegesElevationTest, ConfirmsOnlyACompleteRequest) {
    struct Case {
        bool technician;
        const char* username;
        const char* password;
        bool confirms;
    };
    // Without the technician flag any account confirms. With it, both fields must hold more than
    // whitespace; the password " pw " passes with its spaces.
    for (const Case& c : {Case{false, "", "", true}, Case{true, "", "", false}, Case{true, "admin", "", false},
                          Case{true, " \t", "password", false}, Case{true, "admin", "  ", false},
                          Case{true, "admin", " pw ", true}}) {
        EXPECT_EQ(PrivilegesElevation::canConfirm(c.technician, c.username, c.password), c.confirms)
            << c.technician << " '" << c.username << "' '" << c.password << "'";
    }
}

TEST(RemotePrintingRulesTest, JobKindsAndPrinterNames) {
    using RemotePrintingRules::JobKind;
    struct Case {
        const char* path;
        JobKind kind;
        const char* logged;
    };
    // Extensions are matched by case, so ".PDF" is refused; a missing extension and a blank path
    // each log their own error.
    for (const Case& c : {Case{"/tmp/TmpFiles/job.pdf", JobKind::Pdf, "File Extension found: pdf"},
                          Case{"/tmp/TmpFiles/job.xps", JobKind::Xps, "File Extension found: xps"},
                          Case{"/tmp/TmpFiles/job.PDF", JobKind::None, "Error: unrecognized extension for printing..."},
                          Case{"/tmp/TmpFiles/job.txt", JobKind::None, "Error: unrecognized extension for printing..."},
                          Case{"/tmp/TmpFiles/job", JobKind::None, "Error: no extension file..."},
                          Case{" ", JobKind::None, "Error: empty path..."}}) {
        LogCapture log;
        EXPECT_EQ(RemotePrintingRules::jobKind(c.path), c.kind) << c.path;
        EXPECT_TRUE(log.contains(c.logged)) << c.path;
    }

    // A blank printer name, whitespace included, becomes "ASK".
    EXPECT_EQ(RemotePrintingRules::jobPrinterName(""), "ASK");
    EXPECT_EQ(RemotePrintingRules::jobPrinterName(" \t "), "ASK");
    EXPECT_EQ(RemotePrintingRules::jobPrinterName("Office"), "Office");

    const std::vector<std::string> printers{"A", "B", "C"};
    // "Always Ask" is appended after the printers, so index 3 here is that entry and yields an
    // empty name.
    EXPECT_EQ(RemotePrintingRules::menuTitles(printers), (std::vector<std::string>{"A", "B", "C", "Always Ask"}));
    EXPECT_EQ(RemotePrintingRules::chosenPrinterName(1, printers), "B");
    EXPECT_EQ(RemotePrintingRules::chosenPrinterName(3, printers), "");
    EXPECT_EQ(RemotePrintingRules::menuTitles({}), std::vector<std::string>{"Always Ask"});
}

// Only a regular, non-executable file named .xps directly in the print folder and starting with
// the ZIP header may open. Every other case breaks exactly one of these: extension, content,
// length, execute bit, symlink, folder, existence, or being a directory.
TEST(RemotePrintingRulesTest, OpensOnlyAnXpsPackageOfThePrintFolder) {
    const fs::path base = fs::temp_directory_path() / ("farlink-xps-rules-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "TmpFiles");
    fs::create_directories(base / "elsewhere");
    const std::string zip("PK\x03\x04rest of the package", 23);
    const auto write = [](const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const fs::path folder = base / "TmpFiles";
    write(folder / "job.xps", zip);
    write(folder / "job.xps.pdf", zip);
    write(folder / "script.xps", "#!/bin/sh\necho hi\n");
    write(folder / "short.xps", "PK");
    write(folder / "run.xps", zip);
    fs::permissions(folder / "run.xps", fs::perms::owner_exec, fs::perm_options::add);
    write(base / "elsewhere" / "outside.xps", zip);
    // The link sits in the print folder but points outside it, and it is refused.
    fs::create_symlink(base / "elsewhere" / "outside.xps", folder / "link.xps");

    struct Case {
        fs::path path;
        bool opens;
    };
    for (const Case& c : {Case{folder / "job.xps", true}, Case{folder / "job.xps.pdf", false},
                          Case{folder / "script.xps", false}, Case{folder / "short.xps", false},
                          Case{folder / "run.xps", false}, Case{folder / "link.xps", false},
                          Case{base / "elsewhere" / "outside.xps", false}, Case{folder / "missing.xps", false},
                          Case{folder, false}}) {
        EXPECT_EQ(RemotePrintingRules::xpsMayOpen(c.path.string(), folder.string()), c.opens) << c.path;
    }
    fs::remove_all(base);
}

}  // namespace
