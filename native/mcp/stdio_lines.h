#pragma once

// Standard input and output of the agent server: a thread that splits input
// into lines, and a thread that writes answer lines in order.

#include <string>
#include <thread>

#include "async_queue.h"
#include "blocking_queue.h"
#include "line_splitter.h"

namespace obelin::mcp {

// Reads file descriptor `fd` until its end; every line (or over-long line)
// goes to `lines`, which is closed at the end.
std::jthread startLineReader(int fd, rt::AsyncQueue<ipc::SplitLine>& lines);

// Writes each queued text plus a line feed to `fd` until the queue is closed
// and drained. Write failures drop the rest quietly.
std::jthread startLineWriter(int fd, rt::BlockingQueue<std::string>& out);

}  // namespace obelin::mcp
