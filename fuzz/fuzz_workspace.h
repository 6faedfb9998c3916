// A private folder for one fuzzing process: the input is written to a file in it before every
// run, and the folder is removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FuzzWorkspace {
 public:
  FuzzWorkspace();
  FuzzWorkspace(const FuzzWorkspace&) = delete;
  FuzzWorkspace& operator=(const FuzzWorkspace&) = delete;
  ~FuzzWorkspace();

  const std::string& folder() const { return folder_; }
  std::string PathOf(const char* name) const { return folder_ + "/" + name; }

  // Writes `data` to the file `name` in the folder, replacing what was there.
  void Write(const char* name, const std::uint8_t* data, std::size_t size) const;
  std::vector<std::uint8_t> Read(const char* name) const;
  // The names in the folder, to see that nothing was left behind.
  std::vector<std::string> Names() const;

 private:
  std::string folder_;
};

// Stops the run with a message that libFuzzer shows with the input that caused it.
[[noreturn]] void FuzzFailure(const char* what);
