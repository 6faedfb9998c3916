/*
 * Gives one fuzzing process a folder of its own under the system temp directory. Write and Read
 * move whole files in and out of it by name, and Names lists what is there. The destructor removes
 * the folder with everything in it, ignoring errors. A folder that cannot be made, or a file that
 * cannot be written, stops the process through FuzzFailure.
 */
#include "fuzz_workspace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

FuzzWorkspace::FuzzWorkspace() {
  // mkdtemp fills in the six X's in place, so the name is edited in this string's own buffer and
  // stored only afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "brackwell-fuzz.XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) FuzzFailure("cannot make the fuzzing folder");
  folder_ = folder;
}

FuzzWorkspace::~FuzzWorkspace() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void FuzzWorkspace::Write(const char* name, const std::uint8_t* data, std::size_t size) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) FuzzFailure("cannot write the input file");
}

std::vector<std::uint8_t> FuzzWorkspace::Read(const char* name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FuzzWorkspace::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    names.push_back(entry.path().filename());
  return names;
}

void FuzzFailure(const char* what) {
  std::fprintf(stderr, "fuzz target: %s\n", what);
  std::abort();
}
