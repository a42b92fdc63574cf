/*
 * Writes the backend's failure text to stderr and answers with a fixed 503 message, keeping
 * storage details out of the reply.
 */
#include "store/store.h"

#include <iostream>

namespace obelin::server {

std::unexpected<ApiError> Store::storageFailure(const std::string& what) {
  std::cerr << "obelin-server: storage failure: " << what << "\n";
  return fail(503, "The server couldn't store that right now. Try again later.");
}

}  // namespace obelin::server
