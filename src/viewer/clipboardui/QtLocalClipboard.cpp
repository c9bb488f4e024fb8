/*
 * Backs the local clipboard interface with Qt's QClipboard. A shared State holds the change
 * counter, the writing flag and the change handler; the constructor links Qt's dataChanged signal
 * to it, and every write goes through State::write so that the flag keeps our own changes out of
 * the count. Writes reach the main thread through onMain, and each one rebuilds the clipboard from
 * a copy of what it holds plus one format, so successive addData calls accumulate formats.
 * contents reads the clipboard back into byte buffers and a packed RGBA picture.
 */
#include "viewer/clipboardui/QtLocalClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QStringDecoder>
#include <QUrl>

#include <atomic>
#include <cstring>
#include <functional>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "viewer/clipboardui/RemoteFileMimeData.h"

namespace viewer {

struct QtLocalClipboard::State {
    // Atomic because changeCount() may read it off the main thread while the signal handler
    // increments it.
    std::atomic<uint64_t> changeCount{0};
    // Main thread only: a change Qt reports now is our own.
    bool writing = false;
    // Main thread only.
    std::function<void()> onChange;

    static QClipboard* clipboard() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

    // A copy of what the clipboard holds, to add a format to.
    static QMimeData* copyOfCurrent(QClipboard& clipboard) {
        // The caller owns the copy until it hands it to QClipboard::setMimeData, which takes it
        // over.
        auto* copy = new QMimeData;
        if (const QMimeData* current = clipboard.mimeData()) {
            for (const QString& format : current->formats()) copy->setData(format, current->data(format));
            // The picture is carried over as an image variant as well as through the raw formats
            // copied above.
            if (current->hasImage()) copy->setImageData(current->imageData());
        }
        return copy;
    }

    void write(const std::function<void(QClipboard&)>& change) {
        QClipboard* board = clipboard();
        // With no application object there is no clipboard, and the write is dropped.
        if (board == nullptr) return;
        // The flag is up only while `change` runs; a dataChanged reported within that span is
        // skipped by the handler and not counted.
        writing = true;
        change(*board);
        writing = false;
    }

    void add(const std::function<void(QMimeData&)>& fill) {
        // Copy, add, then replace: setting the whole mime data at once keeps the formats that were
        // already there.
        write([&](QClipboard& board) {
            QMimeData* data = copyOfCurrent(board);
            fill(*data);
            board.setMimeData(data);
        });
    }
};

namespace {

// Runs `task` on the main thread: at once when called there, else queued
// behind the writes before it.
void onMain(std::function<void()> task) {
    const auto queue = platform::MainQueue::current();
    // With no main queue at all, the task also runs inline on the calling thread.
    if (!queue || queue->isCurrent()) {
        task();
        return;
    }
    queue->async(std::move(task));
}

QByteArray toByteArray(const noxa::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

std::optional<noxa::Bytes> bytesOf(const QByteArray& data) {
    // An empty buffer becomes no value, so an empty format reads as absent rather than as zero
    // bytes.
    if (data.isEmpty()) return std::nullopt;
    return noxa::Bytes(data.begin(), data.end());
}

// UTF-16 text as Windows writes it: little-endian unless a byte-order mark
// says otherwise; an odd last byte is not a unit and is dropped.
QString fromUtf16(const noxa::Bytes& data) {
    QByteArray bytes = toByteArray(data);
    // Clears the low bit of the size: 7 bytes become 6, which is three UTF-16 units.
    bytes.truncate(bytes.size() & ~qsizetype(1));
    // Only a leading FE FF selects big-endian; a leading FF FE, or no mark at all, goes to the
    // little-endian decoder.
    const bool bigEndian = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF;
    QStringDecoder decoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    return decoder.decode(bytes);
}

}  // namespace

QtLocalClipboard::QtLocalClipboard() : state_(std::make_shared<State>()), context_(std::make_unique<QObject>()) {
    if (QClipboard* board = State::clipboard()) {
        // The lambda shares the State through a shared pointer and is tied to context_, so the
        // connection ends when context_ is destroyed.
        QObject::connect(board, &QClipboard::dataChanged, context_.get(), [state = state_] {
            // Our own writes neither advance the count nor call the handler.
            if (state->writing) return;
            ++state->changeCount;
            // A copy of the handler: it may replace itself while it runs.
            if (const auto handler = state->onChange) handler();
        });
    }
}

QtLocalClipboard::~QtLocalClipboard() = default;

uint64_t QtLocalClipboard::changeCount() { return state_->changeCount.load(); }

void QtLocalClipboard::setOnChange(std::function<void()> handler) { state_->onChange = std::move(handler); }

LocalClipboardContents QtLocalClipboard::contents() {
    LocalClipboardContents contents;
    QClipboard* board = State::clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    // A clipboard with no formats reports empty; otherwise `empty` is false even if none of the
    // formats below is recognised.
    if (data == nullptr || data->formats().isEmpty()) return contents;
    contents.empty = false;
    // URLs on data that carries the remote-files marker are our own placeholder and are not
    // reported as local files; among the rest, only local-file URLs are kept.
    if (data->hasUrls() && !data->hasFormat(kRemoteFilesMarker)) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) contents.fileUrls.push_back(url.toString().toStdString());
        }
    }
    // Text and HTML come back as UTF-8, and RTF as the raw bytes of its format.
    if (data->hasText()) contents.text = bytesOf(data->text().toUtf8());
    if (data->hasFormat(kRtfType)) contents.rtf = bytesOf(data->data(kRtfType));
    if (data->hasHtml()) contents.html = bytesOf(data->html().toUtf8());
    if (data->hasImage()) {
        // Converting to RGBA8888 fixes 4 bytes per pixel, so a row is always width * 4 bytes.
        const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGBA8888);
        if (!image.isNull()) {
            ClipboardImage picture;
            picture.width = uint32_t(image.width());
            picture.height = uint32_t(image.height());
            const size_t rowBytes = size_t(picture.width) * 4;
            picture.rgba.resize(rowBytes * picture.height);
            // Copies scan line by scan line into a tightly packed buffer: for width 3, row r lands
            // at offset r * 12.
            for (int row = 0; row < image.height(); ++row) {
                std::memcpy(picture.rgba.data() + size_t(row) * rowBytes, image.constScanLine(row), rowBytes);
            }
            contents.image = std::move(picture);
        }
    }
    return contents;
}

void QtLocalClipboard::clear() {
    // Queued like the writes, so a clear issued after an add takes effect after it.
    onMain([state = state_] { state->write([](QClipboard& board) { board.clear(); }); });
}

void QtLocalClipboard::addData(ClipboardType format, noxa::Bytes bytes) {
    // The bytes are moved into the task, so the caller's buffer need not live until the task runs
    // on the main thread.
    onMain([state = state_, format, bytes = std::move(bytes)] {
        state->add([&](QMimeData& data) {
            switch (format) {
            case ClipboardType::Text:
                data.setText(QString::fromUtf8(toByteArray(bytes)));
                break;
            case ClipboardType::Utf16Text:
                data.setText(fromUtf16(bytes));
                break;
            case ClipboardType::Rtf:
                data.setData(kRtfType, toByteArray(bytes));
                break;
            case ClipboardType::Html:
                data.setHtml(QString::fromUtf8(toByteArray(bytes)));
                break;
            // For an unhandled format the error is logged, and the clipboard is still set back to
            // a copy of its former contents.
            default:
                noxa::log::error("QtLocalClipboard::addData - Format {} is not data", uint32_t(format));
                break;
            }
        });
    });
}

void QtLocalClipboard::addImage(ClipboardImage picture) {
    onMain([state = state_, picture = std::move(picture)] {
        // A zero size gives a null QImage, which is logged, and nothing is written.
        QImage image(int(picture.width), int(picture.height), QImage::Format_RGBA8888);
        if (image.isNull()) {
            noxa::log::error("QtLocalClipboard::addImage - Unable to alloc memory...");
            return;
        }
        const size_t rowBytes = size_t(picture.width) * 4;
        // Reads width * 4 bytes per row from the packed buffer, the reverse of contents(); the
        // buffer must hold width * height * 4 bytes.
        for (int row = 0; row < image.height(); ++row) {
            std::memcpy(image.scanLine(row), picture.rgba.data() + size_t(row) * rowBytes, rowBytes);
        }
        state->add([&](QMimeData& data) { data.setImageData(image); });
    });
}

void QtLocalClipboard::addRemoteFiles(RemoteFilePlaceholder placeholder) {
    onMain([state = state_, placeholder = std::move(placeholder)] {
        // When RemoteFileMimeData::write adds nothing, the unchanged copy is still set back.
        state->add([&](QMimeData& data) { RemoteFileMimeData::write(data, placeholder); });
    });
}

}  // namespace viewer
