/*
 * Checks how one remote file list entry, held as name and value string pairs, is read into a size,
 * relative path components, attributes, a date and a local target path. It also checks how a local
 * folder or file is listed as such entries and read back through the XML files document. itemOf
 * wraps the pairs for YelmRemoteFileItem, and field finds a key in a RemoteFileItem as the encoder
 * left it. The attribute checks read and set the permission bits of real files in a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "ClipboardFilesHarness.h"
#include "noxautils/dates/Dates.h"
#include "viewer/clipboard/ClipboardFiles.h"
#include "viewer/clipboardfiles/YelmRemoteFileItem.h"

namespace {

using namespace viewer;
using namespace test::clipboardfiles;
namespace fs = std::filesystem;
namespace bits = FileAttributeBits;

YelmRemoteFileItem itemOf(std::vector<std::pair<std::string, std::string>> fields) {
    return YelmRemoteFileItem::remoteFileItemWithRemoteDictionary({std::move(fields)});
}

// Returns the first matching pair, so a duplicated key gives its first value; null tells an absent
// key apart from an empty value, which the checks use to prove a key was left out.
const std::string* field(const RemoteFileItem& entry, const std::string& key) {
    for (const auto& [name, value] : entry.fields) {
        if (name == key) return &value;
    }
    return nullptr;
}

TEST(YelmRemoteFileItem, ReadsTheEntrysKeys) {
    const auto item = itemOf({{"name", "a.txt"}, {"dir", "0"}, {"fullpath", "C:\\x\\a.txt"}, {"relpath", "A\\B"},
                              {"fileattr", "33"}, {"sizel", "5"}, {"sizeh", "1"}, {"mdfdatel", "3577643008"}, {"mdfdateh", "30000000"}});
    // The 64-bit size takes sizeh as the high word and sizel as the low one: 1 << 32 plus 5 is
    // 4294967301.
    EXPECT_EQ(item.size(), (int64_t(1) << 32) + 5);
    // relpath splits at the backslash into the components A and B; an entry with no relpath has no
    // components, as the last check shows.
    EXPECT_EQ(item.relativePaths(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(item.attributes(), 33u);
    EXPECT_EQ(item.fullPath(), "C:\\x\\a.txt");
    // The date is the FILETIME built from mdfdateh as the high 32 bits and mdfdatel as the low 32
    // bits.
    EXPECT_EQ(item.date(), noxa::dateWithFILETIME((uint64_t(30000000) << 32) | 3577643008u));
    EXPECT_TRUE(itemOf({{"name", "x"}}).relativePaths().empty());

    const struct {
        const char* text;
        bool directory;
    } booleans[] = {{"1", true}, {"YES", true}, {"true", true}, {"9", true}, {"0", false}, {"no", false}, {"", false}};
    for (const auto& b : booleans) EXPECT_EQ(itemOf({{"dir", b.text}}).isDirectory(), b.directory) << b.text;
    // Unreadable numbers are 0.
    EXPECT_EQ(itemOf({{"sizel", "12x"}, {"sizeh", "-1"}}).size(), 0);
}

TEST(YelmRemoteFileItem, LocalPathsStayBelowThePasteFolder) {
    const fs::path base = "/paste/here";
    const struct {
        const char* name;
        const char* relpath;
        // nullopt means the entry is refused and gets no local path at all.
        std::optional<fs::path> expected;
    } cases[] = {
        {"a.txt", "", base / "a.txt"},
        {"a.txt", "A\\B", base / "A" / "B" / "a.txt"},
        {"a.txt", "A/B", base / "A" / "B" / "a.txt"},
        {"..", "", std::nullopt},
        {"a.txt", "A\\..\\..", std::nullopt},
        {"a.txt", "\\etc", std::nullopt},
        {"/etc/passwd", "", std::nullopt},
        {"a.txt", "C:\\Windows", std::nullopt},
        {"C:evil", "", std::nullopt},
        {"", "A", std::nullopt},
        {".", "", std::nullopt},
        {"a.txt", "A\\\\B", std::nullopt},
        {"back\\slash", "", std::nullopt},
    };
    // Backslash and slash both separate relpath components; escapes through .., absolute roots,
    // drive letters, drive-relative names, empty or dot names, the empty component from a doubled
    // backslash, and a separator inside the name are all refused.
    for (const auto& c : cases) {
        EXPECT_EQ(itemOf({{"name", c.name}, {"relpath", c.relpath}}).localPathBelow(base), c.expected)
            << c.name << " in " << c.relpath;
    }
    // The length argument keeps the embedded NUL, where a plain C string would end; a name holding
    // it gets no local path.
    std::string withNul("a\0b", 3);
    EXPECT_FALSE(itemOf({{"name", withNul}}).localPathBelow(base));
}

TEST(FileList, AFolderOfferListsEverythingBelowItAndReadsBack) {
    // A/B/deep.txt, A/top.txt, an empty single file, and A/link pointing at a folder that has its
    // own subfolder, so entering the link would add entries.
    TemporaryFolder folder("offer");
    writeFile(folder.path / "A" / "B" / "deep.txt", patterned(7));
    writeFile(folder.path / "A" / "top.txt", patterned(3));
    writeFile(folder.path / "single.txt", {});
    fs::create_directories(folder.path / "target" / "inner");
    fs::create_symlink(folder.path / "target", folder.path / "A" / "link");

    // The flag picks backslash or slash inside relpath, as the deep.txt check shows; the entry
    // count is the same either way.
    for (const bool windows : {true, false}) {
        auto entries = generateFilesFromPath(folder.path / "A", "", windows);
        auto single = generateFilesFromPath(folder.path / "single.txt", "", windows);
        entries.insert(entries.end(), single.begin(), single.end());
        std::map<std::string, RemoteFileItem> byName;
        // Keyed by name so each check finds its entry whatever the listing order; only the folder
        // itself must come first.
        for (const auto& entry : entries) byName[*field(entry, "name")] = entry;
        // The folder, B, deep.txt, top.txt, link (not entered), single.txt.
        ASSERT_EQ(entries.size(), 6u);
        EXPECT_EQ(*field(entries[0], "name"), "A");
        EXPECT_FALSE(field(byName["A"], "relpath"));
        EXPECT_FALSE(field(byName["single.txt"], "relpath"));
        EXPECT_EQ(*field(byName["deep.txt"], "relpath"), windows ? "A\\B" : "A/B");
        EXPECT_EQ(*field(byName["top.txt"], "relpath"), "A");
        // The plain folder carries the value 16; the link is marked directory plus alias even
        // though it is not entered.
        EXPECT_EQ(*field(byName["A"], "fileattr"), "16");
        EXPECT_FALSE(field(byName["A"], "sizel")) << "folders carry no size or date";
        EXPECT_FALSE(field(byName["A"], "mdfdatel"));
        EXPECT_FALSE(field(byName["top.txt"], "fileattr")) << "no attributes, no key";
        EXPECT_EQ(*field(byName["link"], "fileattr"), std::to_string(bits::kDirectory | bits::kAlias));
        EXPECT_EQ(*field(byName["single.txt"], "fullpath"), (folder.path / "single.txt").string());

        // The document reads back as the same entries.
        const auto document = ClipboardFiles::encodeFilesData(entries);
        const std::string text(document.begin(), document.end());
        EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?><files>")) << text;
        EXPECT_EQ(ClipboardFiles::parseFilesData(document), entries);
        // Read back as an item, the entry gives the file's size and a path below a different paste
        // folder built from its relpath.
        const auto deep = YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(byName["deep.txt"]);
        EXPECT_EQ(deep.size(), 7);
        EXPECT_EQ(deep.localPathBelow("/p"), fs::path("/p/A/B/deep.txt"));
        const auto modified = fs::last_write_time(folder.path / "A" / "B" / "deep.txt");
        const auto wall = std::chrono::file_clock::to_sys(modified);
        // file_clock::to_sys puts the file time on the item's clock; both sides are floored to
        // whole seconds, so only the seconds must agree.
        EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(deep.date()), std::chrono::floor<std::chrono::seconds>(wall));
    }
}

TEST(YelmFileAttributesConverter, ReadsAndAppliesTheBitsLinuxHas) {
    TemporaryFolder folder("attributes");
    writeFile(folder.path / "plain.txt", {1});
    // A freshly written file reports no attribute bits.
    EXPECT_EQ(YelmFileAttributesConverter::attributesFor(folder.path / "plain.txt"), 0u);
    // Setting the value 1 removes every write permission and keeps all three read bits.
    YelmFileAttributesConverter::setAttributes(1, folder.path / "plain.txt");
    EXPECT_EQ(fs::status(folder.path / "plain.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // The superuser may write anything and may set the immutable flag, so
    // the rest is for a user's run.
    if (::geteuid() == 0) return;
    EXPECT_EQ(YelmFileAttributesConverter::attributesFor(folder.path / "plain.txt"), bits::kReadOnly);
    fs::create_directories(folder.path / ".hidden");
    fs::permissions(folder.path / ".hidden", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The folder's dot name and its removed write permissions both add to the expected value
    // beside the directory bit.
    EXPECT_EQ(YelmFileAttributesConverter::attributesFor(folder.path / ".hidden"), 19u);
    // Hidden and system leave the permissions alone.
    writeFile(folder.path / "other.txt", {1});
    // A writable file given the value 6 keeps its write bits and so still reports 0.
    YelmFileAttributesConverter::setAttributes(6, folder.path / "other.txt");
    EXPECT_EQ(YelmFileAttributesConverter::attributesFor(folder.path / "other.txt"), 0u);
}

}  // namespace
