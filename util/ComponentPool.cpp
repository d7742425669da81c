/*
 * Expands numbered placeholders in a name format, copying other text as it stands; an opening "{0"
 * without a closing brace is also copied literally.
 */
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
        // For "{0:D2}" this is ":D2", giving width 2: 7 becomes "07" and 123 stays "123". Any
        // other suffix leaves the width at 0, so no padding is added.
        std::string fmt = format.substr(i + 2, close - i - 2);  // "" or ":D2"
        int width = 0;
        if (fmt.size() >= 2 && fmt[0] == ':' && (fmt[1] == 'D' || fmt[1] == 'd')) {
          for (size_t k = 2; k < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[k])); ++k)
            width = width * 10 + (fmt[k] - '0');
        }
        std::string digits = std::to_string(value < 0 ? -value : value);
        if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
        // The sign is added after padding and doesn't count towards the width: -5 with D3 gives
        // "-005".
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
