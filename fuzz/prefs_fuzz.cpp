// Preferences files: any bytes as the file are opened, read, written once and reopened. Every
// string entry of a JSON object survives into the rewritten file, whatever else the file held;
// a file that was not a clean object of strings is kept aside byte for byte; no temporary file
// is left; the rewritten file reads back without a warning.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

// One folder per process, emptied before every input; on tmpfs when there is one, where the
// store's flushes cost nothing.
fs::path folder;

void RemoveFolder() {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "prefs fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
  std::string templ = base + "/vitrine-prefs-fuzz-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) std::abort();
  folder = templ;
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fs::path file = folder / "prefs.json";
  std::ofstream(file, std::ios::binary) << bytes;

  // What a reader that knows nothing of the store finds in the bytes.
  std::map<std::string, std::string> expected;
  bool clean = false;
  // (The parser stops at a NUL byte outside a string as if the text ended there; JSON has no
  // raw NUL anywhere, so a file holding one is damaged.)
  if (nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
      bytes.find('\0') == std::string::npos && !doc.is_discarded() && doc.is_object()) {
    clean = true;
    for (const auto& [key, value] : doc.items()) {
      if (value.is_string()) {
        expected[key] = value.get<std::string>();
      } else {
        clean = false;
      }
    }
  }

  const std::string written_key = "fuzz: written";
  {
    vitrine::log::Capture capture;
    vitrine::Prefs prefs(vitrine::PrefsInFile(file));
    for (const auto& [key, value] : expected) {
      Check(prefs.HasKey(key) && prefs.GetString(key) == value, "a string entry was not read");
    }
    prefs.SetString(written_key, "value");
    Check(capture.Count(vitrine::log::Level::Error) == 0, "opening or saving logged an error");
    for (const auto& line : capture.Lines()) {
      Check(line.text.size() <= vitrine::log::kMaxLineBytes, "a log line is not bounded");
    }
  }
  expected[written_key] = "value";

  vitrine::log::Capture capture;
  vitrine::Prefs again(vitrine::PrefsInFile(file));
  Check(capture.Lines().empty(), "the rewritten file does not read back cleanly");
  for (const auto& [key, value] : expected) {
    Check(again.GetString(key) == value, "a string entry did not survive the save");
  }

  int aside = 0, other = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("prefs.json.damaged-")) {
      ++aside;
      Check(ReadAll(entry.path()) == bytes, "the copy set aside is not the file as it was");
    } else if (name != "prefs.json") {
      ++other;
    }
  }
  Check(other == 0, "a temporary or stray file was left");
  Check(aside == (clean ? 0 : 1), clean ? "a clean file was set aside" : "a damaged file was not kept");
  return 0;
}
