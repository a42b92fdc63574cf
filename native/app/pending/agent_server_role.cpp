#include <cstdio>

#include "roles.h"

// Until the agent server lands: consume standard input and end quietly.
void obelin::agent::runAgentServer() {
  while (std::getchar() != EOF) {
  }
}
