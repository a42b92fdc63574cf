#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace obelin::server {

// Where sign-in and setup codes go by text message. The default sends nothing and tells
// the clients so (`smsAvailable` false).
class SmsSender {
 public:
  virtual ~SmsSender() = default;
  virtual bool available() const = 0;
  virtual bool send(const std::string& phone, const std::string& text) = 0;
};

class NoSmsSender final : public SmsSender {
 public:
  bool available() const override { return false; }
  bool send(const std::string&, const std::string&) override { return false; }
};

// For development and tests: keeps the messages in memory and, when given a path, appends
// them to that file (mode 0600).
class RecordingSmsSender final : public SmsSender {
 public:
  explicit RecordingSmsSender(std::string path = {}) : path_(std::move(path)) {}
  bool available() const override { return true; }
  bool send(const std::string& phone, const std::string& text) override;
  std::vector<std::pair<std::string, std::string>> sent() const;

 private:
  std::string path_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> sent_;
};

}  // namespace obelin::server
