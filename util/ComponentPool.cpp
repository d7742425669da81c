#include "util/ComponentPool.h"

#include <cctype>

namespace component_pool_detail {

std::string FormatSerial(const std::string& format, int value) {
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    if (format.compare(i, 2, "{0") == 0) {
      size_t close = format.find('}', i);
      if (close != std::string::npos) {
        std::string spec = format.substr(i + 2, close - i - 2);  // "" or ":D2"
        int width = 0;
        if (spec.size() >= 2 && spec[0] == ':' && (spec[1] == 'D' || spec[1] == 'd')) {
          for (size_t k = 2; k < spec.size() && std::isdigit(static_cast<unsigned char>(spec[k])); ++k)
            width = width * 10 + (spec[k] - '0');
        }
        std::string digits = std::to_string(value < 0 ? -value : value);
        if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
        out += (value < 0 ? "-" : "") + digits;
        i = close + 1;
        continue;
      }
    }
    out += format[i++];
  }
  return out;
}

}  // namespace component_pool_detail
