#pragma once

#include <string_view>

namespace obelin::server {

// The page behind share links. The token and key arrive in the URL fragment, which the
// browser never sends; the page fetches the sealed copy and opens it with WebCrypto.
extern const std::string_view kSharePageHtml;
extern const std::string_view kSharePageScript;
extern const std::string_view kSharePageStyle;
extern const std::string_view kSharePagePolicy;

}  // namespace obelin::server
