#include "assembler/command_words.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "io/ascii_case.h"

namespace kivra {

namespace {

// The longest word that can be within two edits of a command.
constexpr std::size_t MaxWord = 16;

// The edits (a character put in, left out or changed) that make a of b, without regard to case.
std::size_t EditsBetween(std::string_view a, std::string_view b) {
  std::array<std::size_t, MaxWord + 1> row{};
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (SameAnyCase(a[i - 1], b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string_view LookalikeCommand(std::string_view line, std::initializer_list<std::string_view> commands,
                                  std::string_view& word) {
  if (line.empty() || line[0] != '!') return {};
  std::size_t end = 1;
  while (end < line.size() && end < MaxWord && IsAsciiLetter(line[end])) ++end;
  if (end < line.size() && line[end] == ':') ++end;
  if (end >= MaxWord || end == 1) return {};
  word = line.substr(0, end);
  std::string_view best;
  std::size_t fewest = 3;
  for (const std::string_view c : commands) {
    const std::size_t edits = EditsBetween(word, c);
    if (edits < fewest) {
      fewest = edits;
      best = c;
    }
  }
  return best;
}

}  // namespace kivra
