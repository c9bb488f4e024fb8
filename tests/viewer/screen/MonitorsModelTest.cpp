/*
 * Exercises MonitorsModel with a fake for every collaborator. RecordingSender keeps outgoing
 * packets and session events under a mutex; FakeSession, FakeView and FakeScreens record what the
 * model calls or supply what it asks for. ModelFixture installs a fake clock and a headless main
 * queue, so timed work runs only when a test advances the clock and drains the queue. Tests feed
 * monitors documents through ProcessMonitorsPacket or ProcessMonitorsXML, then read back the list,
 * the selection, the virtual desktop, image and switch packets, acknowledgements and previews. The
 * preview tests also drive MonitorPreviewDecode directly with well-formed and damaged replies
 * built by the fixtures.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "fixtures/screen/MonitorsEncoder.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "platform/MainQueue.h"
#include "viewer/screen/MonitorPreviewDecode.h"
#include "viewer/screen/MonitorsModel.h"

namespace {

using noxa::Bytes;
using test::screen::MonitorSpec;
using viewer::MonitorsModel;

// Records every packet and session event the model sends, in order, for later checks.
class RecordingSender : public viewer::PacketSender {
public:
    // Each method that touches sent or events takes the mutex first.
    void sendPacketWithType(uint32_t type, Bytes data) override {
        std::lock_guard lock(mutex);
        sent.emplace_back(type, std::move(data));
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t event, const std::string& text, int64_t number) override {
        std::lock_guard lock(mutex);
        events.push_back({event, text, number});
        return true;
    }
    // Copies the payloads of one packet type in send order, so callers keep their copy after the
    // lock is released.
    std::vector<Bytes> ofType(uint32_t type) {
        std::lock_guard lock(mutex);
        std::vector<Bytes> result;
        for (const auto& [t, data] : sent) {
            if (t == type) result.push_back(data);
        }
        return result;
    }
    // Payload bytes as text, e.g. a device name or an XML request.
    std::vector<std::string> textsOfType(uint32_t type) {
        std::vector<std::string> texts;
        // Locking is left to ofType; std::mutex is not recursive, so locking here as well would
        // deadlock.
        for (const auto& data : ofType(type)) texts.emplace_back(data.begin(), data.end());
        return texts;
    }
    // Counts events of one code, e.g. how often the monitor count was reported.
    size_t eventCount(uint32_t event) {
        std::lock_guard lock(mutex);
        return size_t(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.event == event; }));
    }

    struct Event {
        uint32_t event;
        std::string text;
        int64_t number;
    };
    std::mutex mutex;
    std::vector<std::pair<uint32_t, Bytes>> sent;
    std::vector<Event> events;
};

class FakeSession : public viewer::MonitorsSession {
public:
    bool isRemoteDesktopActive() override { return remoteDesktopActive; }
    // Empty unless a test sets it; the preview tests use it to decide whether previews are
    // requested.
    std::optional<uint8_t> screenImageFormat() override { return format; }
    // Counts image resets so tests can tell a size request, which resets, from a format request.
    void setShouldResetImage() override { ++resets; }
    // Records each reported resolution before calling the hook, so the hook sees the model partway
    // through a load.
    void AddRemoteMonitorResolution(int32_t width, int32_t height) override {
        resolutions.emplace_back(width, height);
        if (whileReading) whileReading();
    }

    bool remoteDesktopActive = false;
    std::optional<uint8_t> format;
    int resets = 0;
    std::vector<std::pair<int32_t, int32_t>> resolutions;
    // Runs while a document is being read (at its primary monitor).
    std::function<void()> whileReading;
};

class FakeView : public viewer::MonitorsView {
public:
    // Row indices the model asked to redraw, in call order.
    void UpdateMonitorOnTable(size_t index) override { refreshed.push_back(index); }
    // Pairs of allowed flag and index, one per state update.
    void UpdateMonitorsState(bool allowed, size_t index) override { states.emplace_back(allowed, index); }
    std::vector<size_t> refreshed;
    std::vector<std::pair<bool, size_t>> states;
};

class FakeScreens : public viewer::LocalScreens {
public:
    std::vector<viewer::LocalScreen> screens() override { return list; }
    std::vector<viewer::LocalScreen> list;
};

// The device name follows the id: id "0" gives \\.\DISPLAY1. The id must be numeric, since
// std::stoi throws otherwise.
MonitorSpec monitor(std::string id, std::string width, std::string height, std::string x = "0", std::string y = "0",
                    bool primary = false) {
    MonitorSpec m;
    m.id = id;
    m.name = "Monitor " + id;
    m.device = "\\\\.\\DISPLAY" + std::to_string(std::stoi(id) + 1);
    m.width = std::move(width);
    m.height = std::move(height);
    m.offsetx = std::move(x);
    m.offsety = std::move(y);
    m.primary = primary;
    return m;
}

std::vector<MonitorSpec> twoMonitors() {
    // A 1920x1080 primary at the origin and a 1280x1024 monitor to its right at x 1920.
    return {monitor("0", "1920", "1080", "0", "0", true), monitor("1", "1280", "1024", "1920", "0")};
}

// A model on a fake clock and a headless main queue, with its connection,
// session, window and local screens faked.
struct ModelFixture {
    // The fake clock and queue are installed first, before the model exists.
    ModelFixture() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        model = MonitorsModel::initWithConnection(sender, session, screens);
        model->SetMonitorsViewController(view);
    }
    // The timer is stopped and queued tasks run while the model still exists; then the shared
    // clock goes back to the system clock so later tests do not see the fake.
    ~ModelFixture() {
        model->StopPreviewTimer();
        main->drain();
        model.reset();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(platform::Clock::system());
    }
    void load(const std::vector<MonitorSpec>& monitors) {
        model->ProcessMonitorsPacket(noxa::bytesOf(test::screen::monitorsDocument(monitors)));
    }
    // Moves the fake clock on and runs whatever came due on the main queue.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    // The queue runs on the same fake clock as the model, so advancing the clock is what makes its
    // timers due.
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<MonitorsModel> model;
};

struct ImageRequestFields {
    uint32_t width;
    uint32_t height;
    uint8_t format;
};

// Reads a 16-byte image request: width at 0 and height at 4, little-endian, format at 8, 1 at 9,
// zero at 10 and 11, and at 12 a CRC32 of the record computed with those last four bytes zeroed.
ImageRequestFields readRequest(const Bytes& record) {
    EXPECT_EQ(record.size(), 16u);
    EXPECT_EQ(record[9], 1) << "forceFullImage";
    EXPECT_EQ(record[10], 0);
    EXPECT_EQ(record[11], 0);
    // The checksum is over a copy with its own field zeroed, so it has to be recomputed that way.
    Bytes zeroed = record;
    noxa::storeLE32(zeroed.data() + 12, 0);
    EXPECT_EQ(noxa::loadLE32(record.data() + 12), noxa::VuCRC32::CRC32(zeroed)) << "checksum";
    return {noxa::loadLE32(record.data()), noxa::loadLE32(record.data() + 4), record[8]};
}

// A format chosen before any monitor is known sends size 0 by 0. Tag 15 on a 1366x768 monitor
// scales by 1.5 to 2049x1152 and keeps format 16. The later format request keeps that size.
TEST(MonitorsImageRequest, FormatBeforeAnySizeSendsZeroSizeAndSizeKeepsTheFormat) {
    ModelFixture f;
    f.model->requestNewImageFormat(16);
    f.load({monitor("0", "1366", "768", "0", "0", true)});
    f.model->RequestNewImageSize(15);
    f.model->requestNewImageFormat(4);

    const auto records = f.sender->ofType(MonitorsModel::kImageRequestPacket);
    ASSERT_EQ(records.size(), 3u);
    const auto first = readRequest(records[0]);
    EXPECT_EQ(first.width, 0u);
    EXPECT_EQ(first.height, 0u);
    EXPECT_EQ(first.format, 16);
    const auto second = readRequest(records[1]);
    EXPECT_EQ(second.width, 2049u);  // 1366 × 1.5
    EXPECT_EQ(second.height, 1152u);
    EXPECT_EQ(second.format, 16);
    const auto third = readRequest(records[2]);
    EXPECT_EQ(third.width, 2049u);
    EXPECT_EQ(third.format, 4);
    EXPECT_EQ(f.session->resets, 1) << "only a size request resets the image";
}

TEST(MonitorsImageRequest, SizeTagsScaleTheCurrentMonitor) {
    struct Case {
        uint32_t tag;
        uint32_t width;
        uint32_t height;
    };
    // The tag is tenths of the monitor's size: tag 17 on 1920x1080 gives 3264x1836, tag 5 gives
    // 960x540.
    const Case cases[] = {{5, 960, 540},    {9, 1728, 972},   {10, 1920, 1080},
                          {12, 2304, 1296}, {17, 3264, 1836}, {20, 3840, 2160}};
    ModelFixture f;
    f.load({monitor("0", "1920", "1080", "0", "0", true)});
    for (const Case& c : cases) {
        f.model->RequestNewImageSize(c.tag);
        const auto request = readRequest(f.sender->ofType(MonitorsModel::kImageRequestPacket).back());
        EXPECT_EQ(request.width, c.width) << "tag " << c.tag;
        EXPECT_EQ(request.height, c.height) << "tag " << c.tag;
    }
}

// Without a primary nothing is selected, so a size request has nothing to scale: no packet and no
// reset.
TEST(MonitorsImageRequest, NoCurrentMonitorSendsNothing) {
    ModelFixture f;
    f.load({monitor("0", "1920", "1080"), monitor("1", "1280", "1024", "1920")});  // no primary
    EXPECT_EQ(f.model->getCurrentMonitor(), nullptr);
    f.model->RequestNewImageSize(10);
    EXPECT_TRUE(f.sender->ofType(MonitorsModel::kImageRequestPacket).empty());
    EXPECT_EQ(f.session->resets, 0);
}

TEST(MonitorsDocument, VirtualDesktopAlwaysHoldsTheOrigin) {
    struct Case {
        const char* name;
        std::vector<MonitorSpec> monitors;
        viewer::MyVirtualObject desktop;
        int64_t width;
        int64_t height;
    };
    // The four values read as left, top, right, bottom, so width is right minus left, e.g. 1920 -
    // (-1920) = 3840. A single monitor at (100, 50) still stretches the box to the origin, giving
    // 900 by 650.
    const Case cases[] = {
        {"left of the primary",
         {monitor("0", "1920", "1080", "-1920", "0"), monitor("1", "1920", "1080", "0", "0", true)},
         {-1920, 0, 1920, 1080},
         3840,
         1080},
        {"one monitor away from the origin",
         {monitor("0", "800", "600", "100", "50", true)},
         {0, 0, 900, 650},
         900,
         650},
        {"above and right",
         {monitor("0", "1024", "768", "0", "-768"), monitor("1", "800", "600", "1024", "0")},
         {0, -768, 1824, 600},
         1824,
         1368},
    };
    for (const Case& c : cases) {
        ModelFixture f;
        f.load(c.monitors);
        const auto desktop = f.model->VirtualDesktop();
        EXPECT_EQ(desktop, c.desktop) << c.name;
        EXPECT_EQ(desktop.getWidth(), c.width) << c.name;
        EXPECT_EQ(desktop.getHeight(), c.height) << c.name;
    }
}

// Monitors keep document order and the primary is selected. Only the primary's size goes to the
// session.
TEST(MonitorsDocument, ReadsTheMonitorsInOrderAndSelectsThePrimary) {
    ModelFixture f;
    f.load(twoMonitors());
    const auto list = f.model->getMonitorsInformation();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->MonitorID, "0");
    EXPECT_EQ((*list)[0]->Device, "\\\\.\\DISPLAY1");
    EXPECT_EQ((*list)[1]->Name, "Monitor 1");
    EXPECT_EQ((*list)[1]->OffsetX, "1920");
    EXPECT_EQ(f.model->SelectedMonitorID(), "0");
    EXPECT_EQ(f.model->getCurrentMonitor(), (*list)[0]);
    EXPECT_EQ(f.session->resolutions, (std::vector<std::pair<int32_t, int32_t>>{{1920, 1080}}));
}

TEST(MonitorsDocument, DocumentsThatYieldNoMonitors) {
    // A UTF-8 e-acute, an unclosed document, empty text, the wrong root element, and a document
    // type declaring an external entity. Each one has to yield no monitors.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"byte above 127",
         "<monitors><monitor><id>0</id><name>Caf\xC3\xA9</"
         "name><primary>true</primary></monitor></monitors>"},
        {"not XML", "<monitors><monitor>"},
        {"empty", ""},
        {"no monitors element", "<?xml version=\"1.0\"?><screens/>"},
        {"document type with an entity",
         "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY id SYSTEM "
         "\"file:///etc/hostname\">]>"
         "<monitors><monitor><id>&id;</id><primary>true</primary></monitor></"
         "monitors>"},
    };
    for (const auto& [name, bytes] : cases) {
        ModelFixture f;
        // A valid list is loaded first, so each case shows a bad document clearing the list rather
        // than leaving the old one in place.
        f.load(twoMonitors());
        f.model->ProcessMonitorsPacket(noxa::bytesOf(bytes));
        EXPECT_FALSE(f.model->hasMonitorsInformation()) << name;
        EXPECT_EQ(f.model->VirtualDesktop(), viewer::MyVirtualObject{}) << name;
    }
}

TEST(MonitorsDocument, ReadersKeepTheOldListUntilTheNewOneIsRead) {
    ModelFixture f;
    f.load(twoMonitors());
    size_t seen = 0;
    // Runs during the new load, while the primary's resolution is reported; it must still see the
    // old two entries.
    f.session->whileReading = [&] { seen = f.model->getMonitorsInformation()->size(); };
    f.load({monitor("0", "800", "600", "0", "0", true)});
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(f.model->getMonitorsInformation()->size(), 1u);
}

TEST(MonitorsDocument, TheCapCountsMonitorsOfAllGroups) {
    // Each group is a full document with everything up to and including the "?>" declaration cut
    // off, so three groups fit inside one response element.
    auto group = [](int first, int count) {
        std::vector<MonitorSpec> monitors;
        for (int i = first; i < first + count; ++i) monitors.push_back(monitor(std::to_string(i), "800", "600"));
        const std::string document = test::screen::monitorsDocument(monitors);
        return document.substr(document.find("?>") + 2);
    };
    ModelFixture f;
    // 120 monitors in all, ids 0 to 119; the cap applies to the whole response, not to each group.
    f.model->ProcessMonitorsXML("<response>" + group(0, 40) + group(40, 40) + group(80, 40) + "</response>");
    const auto list = f.model->getMonitorsInformation();
    ASSERT_EQ(list->size(), MonitorsModel::kMaxMonitors);
    // The last kept id is kMaxMonitors - 1, so the monitors kept are the first ones in document
    // order.
    EXPECT_EQ(list->back()->MonitorID, std::to_string(MonitorsModel::kMaxMonitors - 1));
}

TEST(MonitorsDocument, EmptyTextClearsTheList) {
    ModelFixture f;
    f.load(twoMonitors());
    f.model->ProcessMonitorsXML("");
    EXPECT_FALSE(f.model->hasMonitorsInformation());
}

// The screen's stand-in list comes late, on another queue: it fills an
// empty list and never replaces the agent's document.
TEST(MonitorsDocument, TheStandInFillsOnlyAnEmptyList) {
    ModelFixture f;
    std::string document = test::screen::monitorsDocument({monitor("0", "800", "600")});
    // The document wrapped in a response element, with its declaration removed.
    const std::string standIn = "<response>" + document.substr(document.find("?>") + 2) + "</response>";
    // True while the list is empty and gets filled; once a real document is loaded the call
    // returns false and the two entries stay.
    EXPECT_TRUE(f.model->ProcessDefaultMonitorsXML(standIn));
    EXPECT_EQ(f.model->getMonitorsInformation()->size(), 1u);
    f.load(twoMonitors());
    EXPECT_FALSE(f.model->ProcessDefaultMonitorsXML(standIn));
    EXPECT_EQ(f.model->getMonitorsInformation()->size(), 2u);
}

TEST(MonitorsDocument, WithoutPrimaryTheSelectionStays) {
    ModelFixture f;
    f.load(twoMonitors());
    // No primary in the new document, so the selection stays "0" and the current monitor is looked
    // up again by that id in the new list.
    f.load({monitor("0", "1920", "1080"), monitor("1", "1280", "1024", "1920")});
    EXPECT_EQ(f.model->SelectedMonitorID(), "0");
    ASSERT_NE(f.model->getCurrentMonitor(), nullptr);
    EXPECT_EQ(f.model->getCurrentMonitor()->Width, "1920");
}

TEST(MonitorsDocument, CountEventsOnlyWhenTheCountChanges) {
    ModelFixture f;
    f.load(twoMonitors());
    // The same document twice reports the count and the document once each; a document with a
    // different count reports both again.
    f.load(twoMonitors());
    EXPECT_EQ(f.sender->eventCount(viewer::SessionEventCodes::REMOTE_MONITORS_COUNT), 1u);
    EXPECT_EQ(f.sender->eventCount(viewer::SessionEventCodes::REMOTE_MONITORS), 1u);
    f.load({monitor("0", "1920", "1080", "0", "0", true)});
    EXPECT_EQ(f.sender->eventCount(viewer::SessionEventCodes::REMOTE_MONITORS_COUNT), 2u);
    EXPECT_EQ(f.sender->eventCount(viewer::SessionEventCodes::REMOTE_MONITORS), 2u);
    // The test reads the events vector directly, so it takes the sender's lock itself.
    std::lock_guard lock(f.sender->mutex);
    const auto& last = f.sender->events.back();
    EXPECT_EQ(last.event, viewer::SessionEventCodes::REMOTE_MONITORS);
    // rfind with position 0 is a prefix test: the text must start with the response and monitors
    // elements.
    EXPECT_EQ(last.text.rfind("<response><monitors>", 0), 0u) << "the wrapped document, declaration dropped";
}

TEST(MonitorsDocument, SnapshotsSurviveANewDocument) {
    ModelFixture f;
    f.load(twoMonitors());
    const auto before = f.model->getMonitorsInformation();
    std::atomic<bool> stop{false};
    // Keeps taking snapshots while the main thread loads 200 documents, alternating one and two
    // monitors; every entry it sees must have a device name.
    std::thread reader([&] {
        while (!stop) {
            const auto list = f.model->getMonitorsInformation();
            for (const auto& m : *list) EXPECT_FALSE(m->Device.empty());
        }
    });
    for (int i = 0; i < 200; ++i) f.load(i % 2 ? twoMonitors() : std::vector{monitor("0", "800", "600")});
    stop = true;
    reader.join();
    // The snapshot taken before the loop still holds its two entries unchanged after all the
    // reloads.
    ASSERT_EQ(before->size(), 2u);
    EXPECT_EQ((*before)[1]->Width, "1280");
}

TEST(MonitorsResolutions, PassesPickByWidthElseHeight) {
    viewer::Monitor m;
    // Keys are the strings "1" to "10", counting down from "10". Here 800x1200 gets "10" and
    // 1920x1080 gets "9".
    MonitorsModel::setResolutionsDictionaryForMonitor(&m, {{"1920", "1080"}, {"800", "1200"}});
    ASSERT_EQ(m.Resolutions.size(), 2u);
    EXPECT_EQ(m.Resolutions.at("10").Width, "800");
    EXPECT_EQ(m.Resolutions.at("9").Width, "1920");

    viewer::Monitor many;
    std::vector<viewer::Resolution> twelve;
    // Twelve resolutions, 100x50 up to 1200x600, for at most ten keys.
    for (int i = 1; i <= 12; ++i) twelve.push_back({std::to_string(i * 100), std::to_string(i * 50)});
    MonitorsModel::setResolutionsDictionaryForMonitor(&many, twelve);
    ASSERT_EQ(many.Resolutions.size(), 10u);
    EXPECT_EQ(many.Resolutions.at("10").Width, "1200");
    // Key "1" holds 300 wide, so 100x50 and 200x100 were dropped and no key "0" is made.
    EXPECT_EQ(many.Resolutions.at("1").Width, "300");
    EXPECT_EQ(many.Resolutions.count("0"), 0u);

    MonitorsModel::setResolutionsDictionaryForMonitor(nullptr,
                                                      twelve);  // nothing happens
}

TEST(MonitorsResolutions, ReadFromTheDocument) {
    ModelFixture f;
    auto spec = monitor("0", "1920", "1080", "0", "0", true);
    spec.resolutions = {{"1024", "768"}, {"1920", "1080"}, {"640", "480"}};
    f.load({spec});
    // Three resolutions take keys "10", "9" and "8", largest first.
    const auto& resolutions = f.model->getCurrentMonitor()->Resolutions;
    ASSERT_EQ(resolutions.size(), 3u);
    EXPECT_EQ(resolutions.at("10").Width, "1920");
    EXPECT_EQ(resolutions.at("9").Width, "1024");
    EXPECT_EQ(resolutions.at("8").Width, "640");
}

TEST(MonitorsSwitching, SwitchSendsTheDeviceAndMapsToTheVirtualDesktopOnChange) {
    ModelFixture f;
    f.load(twoMonitors());
    const auto list = f.model->getMonitorsInformation();

    // Switching to the monitor already shown still sends its device, but the mouse mapping stays
    // 0.
    EXPECT_TRUE(f.model->SwitchToMonitor((*list)[0]));
    EXPECT_EQ(f.model->MapMouseToVirtualDesktop(), 0u) << "the same monitor";
    EXPECT_TRUE(f.model->SwitchToMonitor((*list)[1]));
    // After a real change the mapping call returns 0xFFFFFFFF.
    EXPECT_EQ(f.model->MapMouseToVirtualDesktop(), 0xFFFFFFFFu);
    EXPECT_EQ(f.model->SelectedMonitorID(), "1");
    EXPECT_EQ(f.sender->textsOfType(MonitorsModel::kMonitorChangePacket),
              (std::vector<std::string>{"\\\\.\\DISPLAY1", "\\\\.\\DISPLAY2"}));
    std::vector<std::string> changes;
    for (const auto& e : f.sender->events) {
        if (e.event == viewer::SessionEventCodes::REMOTE_MONITOR_SWITCHED) changes.push_back(e.text);
    }
    // Each switch logs the name, a {Primary} mark where it applies, and the size in brackets.
    EXPECT_EQ(changes, (std::vector<std::string>{"Monitor 0 {Primary} [1920,1080]", "Monitor 1 [1280,1024]"}));

    EXPECT_FALSE(f.model->SwitchToMonitor(nullptr));
}

TEST(MonitorsSwitching, NextWrapsAroundAndNeedsASelection) {
    ModelFixture f;
    f.load({monitor("0", "1920", "1080"), monitor("1", "1280", "1024", "1920")});
    // No primary and no selection, so there is no monitor to step from and nothing is sent.
    f.model->SwitchToNextMonitor();
    EXPECT_TRUE(f.sender->ofType(MonitorsModel::kMonitorChangePacket).empty()) << "nothing selected";

    f.model->setSelectedMonitorID("1");
    // Stepping on from the last monitor wraps to the first, "0", and sends \\.\DISPLAY1.
    f.model->SwitchToNextMonitor();
    EXPECT_EQ(f.model->SelectedMonitorID(), "0");
    EXPECT_EQ(f.sender->textsOfType(MonitorsModel::kMonitorChangePacket),
              (std::vector<std::string>{"\\\\.\\DISPLAY1"}));
    EXPECT_EQ(f.model->MapMouseToVirtualDesktop(), 0xFFFFFFFFu);
}

TEST(MonitorsSwitching, WithoutConnectionNothingChanges) {
    auto sender = std::make_shared<RecordingSender>();
    // Built with only a sender; no session, view or screens.
    auto model = MonitorsModel::initWithConnection(sender);
    model->ProcessMonitorsPacket(noxa::bytesOf(test::screen::monitorsDocument(twoMonitors())));
    const auto second = (*model->getMonitorsInformation())[1];
    // Once the test releases the sender, a switch returns false, the selection stays "0" and the
    // mapping stays 0.
    sender.reset();
    EXPECT_FALSE(model->SwitchToMonitor(second));
    EXPECT_EQ(model->SelectedMonitorID(), "0");
    EXPECT_EQ(model->MapMouseToVirtualDesktop(), 0u);
}

TEST(MonitorsAcknowledgement, SelectsTheNamedDisplayOrPassesARowPastTheList) {
    ModelFixture f;
    f.load(twoMonitors());
    // An acknowledgement naming \\.\DISPLAY2 selects the monitor with that device, id "1".
    f.model->HandleMonitorACK(noxa::bytesOf(test::screen::monitorAck("\\\\.\\DISPLAY2")));
    EXPECT_EQ(f.model->SelectedMonitorID(), "1");
    // An unknown device keeps the selection. The view is told row 2, one past the two-row list.
    f.model->HandleMonitorACK(noxa::bytesOf(test::screen::monitorAck("\\\\.\\DISPLAY9", false)));
    EXPECT_EQ(f.model->SelectedMonitorID(), "1");
    EXPECT_EQ(f.view->states, (std::vector<std::pair<bool, size_t>>{{true, 1}, {true, 2}}));
}

TEST(MonitorsLocalDocument, DescribesEachScreen) {
    ModelFixture f;
    // With no local screens the document is an empty monitors element.
    EXPECT_EQ(f.model->GetLocalMonitorsInfoXML(), "<monitors></monitors>");
    f.screens->list = {{"DP-1", 2560, 1440, 0, 0, true}, {"HDMI <2>", 1920, 1080, -1920, 200, false}};
    // Ids and DISPLAY numbers follow list order, negative offsets print with their sign, and the
    // name's angle brackets are escaped as &lt; and &gt;.
    EXPECT_EQ(f.model->GetLocalMonitorsInfoXML(),
              "<monitors>"
              "<monitor><id>0</id><name>DP-1</name><device>\\\\.\\DISPLAY1</"
              "device><width>2560</width>"
              "<height>1440</height><offsetx>0</offsetx><offsety>0</"
              "offsety><primary>true</primary></monitor>"
              "<monitor><id>1</id><name>HDMI "
              "&lt;2&gt;</name><device>\\\\.\\DISPLAY2</device><width>1920</width>"
              "<height>1080</height><offsetx>-1920</offsetx><offsety>200</"
              "offsety><primary>false</primary></monitor>"
              "</monitors>");
}

TEST(MonitorsLocalDocument, ReadsBackAsAMonitorsDocument) {
    ModelFixture f;
    f.screens->list = {{"A", 1024, 768, 0, 0, false}, {"B", 800, 600, 1024, 0, true}};
    // The local document is fed back in as if it came from the remote side.
    f.model->ProcessMonitorsPacket(noxa::bytesOf(f.model->GetLocalMonitorsInfoXML()));
    ASSERT_EQ(f.model->getMonitorsInformation()->size(), 2u);
    EXPECT_EQ(f.model->SelectedMonitorID(), "1");
    // Widths add to 1024 + 800 = 1824 and the height is the taller one, 768; B is primary, so id
    // "1" is selected.
    EXPECT_EQ(f.model->VirtualDesktop(), (viewer::MyVirtualObject{0, 0, 1824, 768}));
}

// ---- Previews

Bytes jpegOf(uint32_t width, uint32_t height) {
    // Top half red, bottom half blue; a picture's row 0 is its bottom row.
    auto picture = test::screen::flatPicture(width, height, 0, 0, 255);
    // Rows from height / 2 up are the top half, because row 0 is the bottom; they turn red.
    for (uint32_t y = height / 2; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = picture.pixels.data() + (size_t(y) * width + x) * 4;
            p[0] = 255;
            p[2] = 0;
        }
    }
    // Quality 95 keeps the colours clearly above 200 and below 50 for the checks.
    return test::screen::encodeJpeg(picture, 95);
}

// The decoder's output starts with the top row, the reverse of a picture's order.
TEST(MonitorPreviewDecode, DecodesTopRowFirst) {
    viewer::MonitorPreviewDecode decoder;
    const auto preview =
        decoder.DecodeMonitorPreview(test::screen::previewReply("\\\\.\\DISPLAY2", 32, 16, jpegOf(32, 16)));
    ASSERT_TRUE(preview.success);
    EXPECT_EQ(preview.name, "\\\\.\\DISPLAY2");
    ASSERT_EQ(preview.pixels.size(), 32u * 16 * 4);
    EXPECT_GT(preview.pixels[0], 200) << "top row red";
    EXPECT_LT(preview.pixels[2], 50);
    // The last of the 16 rows, 32 pixels of 4 bytes each.
    const uint8_t* bottom = preview.pixels.data() + size_t(15) * 32 * 4;
    EXPECT_LT(bottom[0], 50) << "bottom row blue";
    EXPECT_GT(bottom[2], 200);
}

// Builds a valid reply for a 32x16 preview of \\.\DISPLAY2, then breaks it with the given change.
Bytes damaged(const std::function<void(Bytes&)>& damage) {
    Bytes reply = test::screen::previewReply("\\\\.\\DISPLAY2", 32, 16, jpegOf(32, 16));
    damage(reply);
    return reply;
}

TEST(MonitorPreviewDecode, DamagedRepliesStoreNothing) {
    using namespace test::screen;
    // Each case breaks one thing: header length, version, picture flag, name length or offset,
    // picture length or offset, size caps, zero width, the JPEG bytes, or a JPEG whose size
    // differs from the announced one. The picture starts at byte 40 here.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"27 bytes", damaged([](Bytes& r) { r.resize(27); })},
        {"version 2", damaged([](Bytes& r) { r[kPreviewVersionAt] = 2; })},
        {"no picture", damaged([](Bytes& r) { r[kPreviewFlagsAt] = 0; })},
        {"name of 1024 bytes", damaged([](Bytes& r) { noxa::storeLE32(r.data() + kPreviewNameLengthAt, 1024); })},
        {"name past the end", damaged([](Bytes& r) { noxa::storeLE32(r.data() + kPreviewNameOffsetAt, 0xFFFFFFF0); })},
        {"picture past the end",
         damaged([](Bytes& r) { noxa::storeLE32(r.data() + kPreviewImageLengthAt, uint32_t(r.size())); })},
        {"picture offset wraps",
         damaged([](Bytes& r) { noxa::storeLE32(r.data() + kPreviewImageOffsetAt, 0xFFFFFFFF); })},
        {"width over the cap", damaged([](Bytes& r) {
             noxa::storeLE32(r.data() + kPreviewWidthAt, viewer::MonitorPreviewDecode::kMaxPreviewWidth + 1);
         })},
        {"height over the cap", damaged([](Bytes& r) { noxa::storeLE32(r.data() + kPreviewHeightAt, 0x40000000); })},
        {"zero width", damaged([](Bytes& r) { noxa::storeLE32(r.data() + kPreviewWidthAt, 0); })},
        {"not a JPEG", damaged([](Bytes& r) { std::fill(r.begin() + 40, r.end(), 0x5A); })},
        {"truncated JPEG", damaged([](Bytes& r) {
             // 200 bytes are cut from the JPEG and the length field is fixed to match, so only the
             // JPEG data itself is bad.
             r.resize(r.size() - 200);
             noxa::storeLE32(r.data() + kPreviewImageLengthAt, uint32_t(r.size() - 40));
         })},
        {"JPEG smaller than announced", previewReply("\\\\.\\DISPLAY2", 32, 16, jpegOf(16, 8))},
        {"JPEG larger than announced", previewReply("\\\\.\\DISPLAY2", 32, 16, jpegOf(64, 32))},
    };
    for (const auto& [name, reply] : cases) {
        ModelFixture f;
        f.load(twoMonitors());
        viewer::MonitorPreviewDecode decoder;
        // The decoder must refuse it on its own, and the model, given the same reply, must store
        // no preview and redraw no row.
        EXPECT_FALSE(decoder.DecodeMonitorPreview(reply).success) << name;
        f.model->HandleMonitorPreviewResponse(reply);
        EXPECT_FALSE((*f.model->getMonitorsInformation())[1]->hasPreview()) << name;
        EXPECT_TRUE(f.view->refreshed.empty()) << name;
    }
}

TEST(MonitorPreviews, StoredOnTheNamedMonitorAndReusedAtTheSameSize) {
    ModelFixture f;
    f.load(twoMonitors());
    // A snapshot entry; the test reads the preview the model stores on it.
    const auto second = (*f.model->getMonitorsInformation())[1];
    f.model->HandleMonitorPreviewResponse(test::screen::previewReply("\\\\.\\DISPLAY2", 270, 140, jpegOf(270, 140)));
    ASSERT_TRUE(second->hasPreview());
    EXPECT_EQ(second->PreviewWidth(), 270u);
    EXPECT_EQ(second->PreviewHeight(), 140u);
    EXPECT_EQ(second->PreviewDataSize(), 270u * 140 * 4);
    // A new picture of the same size replaces the stored pixels.
    const auto green = test::screen::encodeJpeg(test::screen::flatPicture(270, 140, 0, 255, 0), 95);
    f.model->HandleMonitorPreviewResponse(test::screen::previewReply("\\\\.\\DISPLAY2", 270, 140, green));
    // The second, all-green picture has replaced the first. pixels.size() - 2 is the blue byte of
    // the last pixel, just before its alpha.
    second->readPreview([](noxa::ByteView pixels, uint32_t width, uint32_t height) {
        ASSERT_EQ(pixels.size(), size_t(width) * height * 4);
        EXPECT_LT(pixels[0], 50);
        EXPECT_GT(pixels[1], 200) << "green";
        EXPECT_LT(pixels[pixels.size() - 2], 50);
    });
    // A different size replaces the stored picture with one of the new size.
    f.model->HandleMonitorPreviewResponse(test::screen::previewReply("\\\\.\\DISPLAY2", 160, 90, jpegOf(160, 90)));
    EXPECT_EQ(second->PreviewWidth(), 160u);
    EXPECT_EQ(second->PreviewDataSize(), 160u * 90 * 4);
    // One redraw of row 1 for each accepted picture.
    EXPECT_EQ(f.view->refreshed, (std::vector<size_t>{1, 1, 1}));

    // A device not in the list is dropped without a redraw.
    f.model->HandleMonitorPreviewResponse(test::screen::previewReply("\\\\.\\DISPLAY7", 270, 140, jpegOf(270, 140)));
    EXPECT_EQ(f.view->refreshed.size(), 3u) << "unknown device dropped";
}

TEST(MonitorPreviews, PollingAsksForOtherMonitorsEverySecond) {
    ModelFixture f;
    // With the remote desktop shown and a format set, the shown monitor is not asked for; its row
    // is redrawn instead.
    f.session->remoteDesktopActive = true;
    f.session->format = 16;
    f.load(twoMonitors());
    f.model->StartPreviewTimer();
    f.advance(std::chrono::seconds(1));
    EXPECT_TRUE(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).empty()) << "records are a second old";
    EXPECT_EQ(f.view->refreshed, (std::vector<size_t>{0})) << "the shown monitor draws live";
    f.advance(std::chrono::seconds(1));
    // The request names the other monitor's device with size 270 by 140 and quality 45, and marks
    // that monitor as updating.
    EXPECT_EQ(f.sender->textsOfType(MonitorsModel::kPreviewRequestPacket),
              (std::vector<std::string>{"<REQ_MONITOR_PREVIEW><MONITOR>\\\\.\\DISPLAY2</MONITOR><WIDTH>270</"
                                        "WIDTH>"
                                        "<HEIGHT>140</HEIGHT><QUALITY>45</QUALITY></REQ_MONITOR_PREVIEW>"}));
    EXPECT_TRUE((*f.model->getMonitorsInformation())[1]->PreviewUpdating());
    f.advance(std::chrono::seconds(1));
    // No second request while the first is unanswered.
    EXPECT_EQ(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).size(), 1u) << "request outstanding";

    // The row shows the answer: the next request follows a second later.
    (*f.model->getMonitorsInformation())[1]->previewRefreshed(f.clock->now());
    f.advance(std::chrono::seconds(1));
    EXPECT_EQ(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).size(), 1u);
    f.advance(std::chrono::seconds(1));
    EXPECT_EQ(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).size(), 2u);

    // After the timer stops, ten more seconds send nothing.
    f.model->StopPreviewTimer();
    f.advance(std::chrono::seconds(10));
    EXPECT_EQ(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).size(), 2u);
}

TEST(MonitorPreviews, UnansweredRequestIsRepeatedAfterTheTimeOut) {
    ModelFixture f;
    f.load(twoMonitors());
    // Without an active remote desktop no monitor counts as shown live, so both get a request.
    f.clock->advance(std::chrono::seconds(2));
    f.model->checkPreviewStatus();
    EXPECT_EQ(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).size(), 2u) << "not live: both monitors";
    // A reply without a picture stores nothing and refreshes no row.
    f.model->HandleMonitorPreviewResponse(test::screen::previewReply("\\\\.\\DISPLAY2", 270, 140, {}, false));
    // One millisecond short of the timeout nothing is repeated; once the full timeout has passed
    // both requests go out again, four in all.
    f.clock->advance(MonitorsModel::kPreviewReplyTimeout - std::chrono::milliseconds(1));
    f.model->checkPreviewStatus();
    EXPECT_EQ(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).size(), 2u);
    f.clock->advance(std::chrono::milliseconds(1));
    f.model->checkPreviewStatus();
    EXPECT_EQ(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).size(), 4u);
}

TEST(MonitorPreviews, WithoutDecoderEveryRowRefreshesAndNothingIsAsked) {
    ModelFixture f;
    // Active remote desktop but no image format: every row is redrawn and no preview is requested.
    f.session->remoteDesktopActive = true;
    f.load(twoMonitors());
    f.clock->advance(std::chrono::seconds(2));
    f.model->checkPreviewStatus();
    EXPECT_EQ(f.view->refreshed, (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(f.sender->ofType(MonitorsModel::kPreviewRequestPacket).empty());
}

TEST(MonitorsWindowEvents, ShownAndHidden) {
    ModelFixture f;
    // Showing and then hiding the window logs one event of each kind.
    f.model->HandleMonitorsWindowAction(true);
    f.model->HandleMonitorsWindowAction(false);
    EXPECT_EQ(f.sender->eventCount(viewer::SessionEventCodes::MONITORS_WINDOW_SHOWN), 1u);
    EXPECT_EQ(f.sender->eventCount(viewer::SessionEventCodes::MONITORS_WINDOW_DISMISSED), 1u);
}

}  // namespace
