#pragma once

#include <optional>
#include <string_view>

#include "url/url_record.h"

namespace obelin::url::detail {

// The basic URL parser's state machine; `input` must be valid UTF-8.
std::optional<UrlRecord> parseRecord(std::string_view input, const UrlRecord* base);

}  // namespace obelin::url::detail
