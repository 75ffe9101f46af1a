// A text cut into its lines, for checks that read a file or a stream line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivra::testkit {

// The lines of text, each without its end; a last line without an end counts too, and no
// empty line follows the last end.
inline std::vector<std::string> SplitLines(std::string_view text, std::string_view end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = text.find(end, at);
    if (next == std::string_view::npos) {
      lines.emplace_back(text.substr(at));
      break;
    }
    lines.emplace_back(text.substr(at, next - at));
    at = next + end.size();
  }
  return lines;
}

}  // namespace kivra::testkit
