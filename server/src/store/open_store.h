#pragma once

#include <expected>
#include <memory>
#include <string>

#include "clock.h"
#include "store/store.h"

namespace obelin::server {

// Opens the backend a deployment names: "sqlite", the embedded zero-configuration store, keeps
// everything in the file at `location`.
std::expected<std::unique_ptr<Store>, std::string> openStore(const std::string& backend,
                                                             const std::string& location,
                                                             std::shared_ptr<const Clock> clock);

}  // namespace obelin::server
