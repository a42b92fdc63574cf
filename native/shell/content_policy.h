#pragma once

#include <string>

namespace obelin::shell {

// The Content-Security-Policy header served with every page of the web content.
std::string contentSecurityPolicy();

}  // namespace obelin::shell
