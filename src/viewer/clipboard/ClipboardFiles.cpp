/*
 * Converts the remote side's clipboard file list between XML and RemoteFileItem lists; each file
 * element's children become its name/value fields. parseFilesData caps the document size, the file
 * count, the fields per file and the field lengths, and returns an empty list on any failure.
 * encodeFilesData writes the reverse shape, escaping the values.
 */
#include "viewer/clipboard/ClipboardFiles.h"

#include <string_view>

#include "noxautils/log/Log.h"
#include "platform/XmlElement.h"

namespace viewer::ClipboardFiles {

namespace log = noxa::log;

namespace {

// Only the three element-text characters are replaced, so "a<b&c" becomes "a&lt;b&amp;c"; quotes
// pass through unchanged.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// Empty, oversized and unparsable input all return an empty list, which callers cannot tell apart
// from a document that lists no files.
std::vector<RemoteFileItem> parseFilesData(noxa::ByteView xml) {
    log::info("ClipboardManager::parseFilesData - Parsing files xml with size: {}", xml.size());
    if (xml.empty()) {
        log::error("ClipboardManager::parseFilesData - Files data is empty");
        return {};
    }
    if (xml.size() > kMaxDocumentBytes) {
        log::error("ClipboardManager::parseFilesData - Failed to parse files data... ({} bytes, at most {})",
                   xml.size(), kMaxDocumentBytes);
        return {};
    }
    const auto root =
        platform::XmlElement::parse(std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
    if (!root) {
        log::error("ClipboardManager::parseFilesData - Failed to parse files data...");
        return {};
    }
    std::vector<RemoteFileItem> items;
    const auto files = root->elementsForName("file");
    for (const auto& file : files) {
        // Files past kMaxFiles are dropped; the earlier ones are kept.
        if (items.size() == kMaxFiles) {
            log::warning("ClipboardManager::parseFilesData - {} files listed, only the first {} taken", files.size(),
                         kMaxFiles);
            break;
        }
        RemoteFileItem item;
        for (const auto& child : file.children()) {
            // The cap counts only accepted fields. An over-long field is skipped without using a
            // slot, so a later field can still take its place.
            if (item.fields.size() == kMaxFieldsPerFile) break;
            std::string name = child.name();
            std::string value = child.stringValue();
            if (name.size() > kMaxFieldNameLength || value.size() > kMaxFieldValueLength) {
                log::warning("ClipboardManager::parseFilesData - An over-long field of a file dropped");
                continue;
            }
            item.fields.emplace_back(std::move(name), std::move(value));
        }
        // A file whose fields were all dropped is still added, as an item with no fields.
        items.push_back(std::move(item));
    }
    return items;
}

noxa::Bytes encodeFilesData(const std::vector<RemoteFileItem>& items) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><files>\n";
    for (const auto& item : items) {
        xml += "<file>\n";
        // Field names are written as they stand and only values are escaped. An item with no
        // fields yields an empty file element.
        for (const auto& [name, value] : item.fields) xml += "<" + name + ">" + escaped(value) + "</" + name + ">\n";
        xml += "</file>\n";
    }
    xml += "</files>";
    return noxa::Bytes(xml.begin(), xml.end());
}

}  // namespace viewer::ClipboardFiles
