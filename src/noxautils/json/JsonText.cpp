/*
 * Serializes the text as a compact JSON string, replacing invalid UTF-8 instead of throwing.
 */
#include "noxautils/json/JsonText.h"

#include <nlohmann/json.hpp>

namespace noxa {

std::string jsonQuoted(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace noxa
