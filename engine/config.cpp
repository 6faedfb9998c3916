// The vetting configuration: section "PhotoInfo" of "photo.ini", read the way the Windows profile
// functions read it, with numbers parsed as the C locale parses them whatever the process locale.
#include "engine.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <locale.h>

namespace {

constexpr const char* kSection = "PhotoInfo";
// The profile functions fill a 260-character buffer, so a value keeps at most 259 characters.
constexpr std::size_t kMaxValue = 259;

// The profile reader's blanks: the C locale's white space and the old end-of-file mark.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The value as the caller's buffer receives it: one pair of matching quotes around it removed,
// and cut to the buffer. The closing quote goes only when the whole value fitted, as on Windows.
std::string CopyEntry(std::string_view value) {
  bool quoted = false;
  if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);
  }
  std::string copy(value.substr(0, kMaxValue));
  if (quoted && value.size() <= kMaxValue + 1 && !copy.empty()) {
    copy.pop_back();
  }
  return copy;
}

// The text of key in section "PhotoInfo", or the default text. Only the first section of that
// name is searched and the first line naming the key wins; a line without '=' has no value, so
// it gives the default. Nothing is treated as a comment: a line starting with ';' simply names
// no key that is looked up.
std::string ReadProfileString(const char* configPath, std::string_view key,
                              std::string_view defaultText) {
  std::ifstream file;
  if (configPath != nullptr) {
    file.open(configPath, std::ios::binary);
  }
  bool inSection = false;
  std::string line;
  bool firstLine = true;
  while (file && std::getline(file, line)) {
    std::string_view text = line;
    if (firstLine && text.substr(0, 3) == "\xEF\xBB\xBF") {
      text.remove_prefix(3);
    }
    firstLine = false;
    text = Trim(text);
    if (text.empty()) {
      continue;
    }
    if (text.front() == '[') {
      const std::size_t close = text.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        if (inSection) {
          break;  // the first section of that name has ended without the key
        }
        inSection = SameName(text.substr(1, close - 1), kSection);
        continue;
      }
    }
    if (!inSection) {
      continue;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    if (SameName(Trim(text.substr(0, equals)), key)) {
      return CopyEntry(Trim(text.substr(equals + 1)));
    }
  }
  return CopyEntry(defaultText);
}

// atoi in the C locale: leading blanks, a sign, then digits up to the first other character;
// 0 when there are none. Out-of-range values saturate at INT_MIN or INT_MAX, as the Microsoft
// runtime's atoi does.
int ParseWhole(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
    ++p;
  }
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') {
    ++p;
  }
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= static_cast<long long>(INT_MAX) + 1) {
      value = value * 10 + (*p - '0');
    }
  }
  if (negative) {
    value = -value;
  }
  if (value > INT_MAX) {
    return INT_MAX;
  }
  if (value < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}

// Owns a "C" locale object so that reals parse with a '.' decimal point in every process locale.
class CLocale {
 public:
  CLocale() : locale_(newlocale(LC_ALL_MASK, "C", locale_t{})) {}
  ~CLocale() {
    if (locale_ != locale_t{}) {
      freelocale(locale_);
    }
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

  // atof in the C locale, infinities, NaN and out-of-range values included.
  double ParseReal(const std::string& text) const {
    return locale_ != locale_t{} ? strtod_l(text.c_str(), nullptr, locale_) : 0.0;
  }

 private:
  locale_t locale_;
};

}  // namespace

// The sixteen values, read anew on every call. A dst_width or dst_height of 0 or less cannot
// size an output, so that key falls back to its default.
VetParams ReadVetParams(const char* configPath) {
  const CLocale c;
  const auto whole = [configPath](std::string_view key, std::string_view defaultText) {
    return ParseWhole(ReadProfileString(configPath, key, defaultText));
  };
  const auto real = [configPath, &c](std::string_view key, std::string_view defaultText) {
    return c.ParseReal(ReadProfileString(configPath, key, defaultText));
  };
  VetParams params{};
  params.min_width = whole("min_width", "215");
  params.min_height = whole("min_height", "300");
  params.dst_width = whole("dst_width", "295");
  params.dst_height = whole("dst_height", "413");
  params.ratio_y_min = real("ratio_y_min", "0.0");
  params.ratio_y_max = real("ratio_y_max", "0.5");
  params.ratio_x_min = real("ratio_x_min", "0.0");
  params.ratio_x_max = real("ratio_x_max", "0.5");
  params.blue_h_min = real("blue_h_min", "2.5");
  params.blue_h_max = real("blue_h_max", "4.5");
  params.red_h_min = real("red_h_min", "0.5");
  params.red_h_max = real("red_h_max", "5");
  params.i_min = real("i_min", "0.1");
  params.i_max = real("i_max", "0.9");
  params.s_min = real("s_min", "0.05");
  params.s_max = real("s_max", "0.3");
  if (params.dst_width <= 0) {
    params.dst_width = 295;
  }
  if (params.dst_height <= 0) {
    params.dst_height = 413;
  }
  return params;
}
