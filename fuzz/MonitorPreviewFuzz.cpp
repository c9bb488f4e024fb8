// The agent's monitor preview replies (packets 305 and 306): a header with
// the regions of a name and a JPEG picture.
//
// Input: one reply.

#include "FuzzTarget.h"
#include "fixtures/screen/MonitorsEncoder.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "viewer/screen/MonitorPreviewDecode.h"

// Every reply must yield a name within its cap, whether or not decoding succeeds. Only a
// successful decode is held to the size caps and to four bytes per pixel; for example, 27 by 14
// gives 1512 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    viewer::MonitorPreviewDecode decoder;
    const auto preview = decoder.DecodeMonitorPreview(noxa::ByteView(data, size));
    fuzz::check(preview.name.size() <= viewer::MonitorPreviewDecode::kMaxNameLength, "name over the cap");
    if (preview.success) {
        fuzz::check(preview.width <= viewer::MonitorPreviewDecode::kMaxPreviewWidth &&
                        preview.height <= viewer::MonitorPreviewDecode::kMaxPreviewHeight,
                    "preview over the cap");
        fuzz::check(preview.pixels.size() == size_t(preview.width) * preview.height * 4, "pixel buffer size");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto picture = test::screen::desktopPicture(27, 14, 1);
    const auto jpeg = test::screen::encodeJpeg(picture, 45);
    const auto grey = test::screen::encodeJpeg(test::screen::desktopPicture(16, 8, 2), 80, true);
    // The name-only seed declares 270 by 140 but passes no JPEG bytes, so the reader meets a
    // header without a picture.
    return {
        {"preview-27x14", test::screen::previewReply("\\\\.\\DISPLAY2", 27, 14, jpeg)},
        {"name-only", test::screen::previewReply("\\\\.\\DISPLAY1", 270, 140, {}, false)},
        {"grey-16x8", test::screen::previewReply("D", 16, 8, grey)},
    };
}
