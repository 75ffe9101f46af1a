#include "assembler/link_control.h"

#include <string_view>

#include "assembler/build_faults.h"
#include "assembler/command_words.h"
#include "assembler/text_coder.h"
#include "io/ascii_case.h"
#include "io/format.h"
#include "io/text.h"

namespace kivra {

namespace {

// "!Name:" and "!Menu:" are filled out with blanks to this column, and item lines indented by it.
constexpr std::size_t CommandColumn = 12;
constexpr std::size_t MaxMenus = 65535;

bool AllBlanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The text after a command that is filled out to 12 characters: its own leading blanks stay.
std::string TextAfter(std::string_view line, std::size_t command) {
  std::size_t at = command;
  while (at < CommandColumn && at < line.size() && line[at] == ' ') ++at;
  return std::string(line.substr(at));
}

struct Checker {
  BuildFaults& faults;
  const std::string& file;
  std::uint32_t line;

  void Error(const Fault& fault) const { faults.Error(file, line, fault); }
  void Warning(const Fault& fault) const { faults.Warning(file, line, fault); }

  // A text of the header: plain bytes, ended by a NUL in its field.
  void HeaderText(std::string_view text, std::size_t limit, const Fault& tooLong) const {
    if (text.size() > limit) Error(tooLong);
    if (text.find('\0') != std::string_view::npos) Error(fault::NulInText());
  }

  // A menu's title or an item's text: a coded text, of which a reader keeps 40 characters.
  void MenuText(std::string_view text) const {
    if (text.size() > TitleCapacity) Error(fault::MenuTextTooLong());
    switch (FaultOfText(text)) {
      case TextFault::Nul: Error(fault::NulInText()); break;
      case TextFault::RunByteInside: Error(fault::RunByteInside()); break;
      case TextFault::TooLong:
      case TextFault::None: break;
    }
  }
};

// An item line: its text, then blanks, then the object file it leads to. The first item of the
// first menu is where the index of a disassembly starts: it must lead to the first source file.
void ReadItem(std::string_view s, const Checker& at, const SourceFiles& files, LinkControl& link, bool first) {
  LinkMenu& menu = link.Menus.back();
  const std::size_t end = s.find_last_not_of(' ') + 1;
  const std::size_t blank = s.rfind(' ', end - 1);
  const std::size_t nameAt = blank == std::string_view::npos ? 0 : blank + 1;
  const std::string_view name = s.substr(nameAt, end - nameAt);
  std::size_t textAt = s.find_first_not_of(' ');
  if (textAt > CommandColumn) textAt = CommandColumn;
  if (textAt > nameAt) textAt = nameAt;
  std::string_view text = s.substr(textAt, nameAt - textAt);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  LinkItem item;
  item.Text = std::string(text);
  item.Line = at.line;
  item.Leads = files.FindObject(name);
  switch (item.Leads.Kind) {
    case ObjectKind::NotName:
      at.Error(EndsWithAnyCase(name, ".NGO") ? fault::NotObjectName(name) : fault::ItemWithoutObject());
      break;
    case ObjectKind::Missing: at.Error(fault::MissingSource(files.SourceName(item.Leads.Number))); break;
    case ObjectKind::Nowhere:
      if (first && files.Count() > 0) {
        at.Warning(fault::FirstItemNamesNoFile(files.ObjectName(item.Leads.Number), files.SourceName(1)));
        item.Leads = {ObjectKind::File, 1};
      } else {
        at.Warning(fault::ItemNamesNoFile(files.ObjectName(item.Leads.Number)));
      }
      break;
    case ObjectKind::File:
      if (first && item.Leads.Number > 1) {
        at.Warning(fault::FirstItemNotFirst(files.SourceName(item.Leads.Number)));
        link.FirstItemSkips = true;
      }
      break;
  }
  at.MenuText(item.Text);
  menu.Items.push_back(std::move(item));
}

// The link control file of the guide whose source file, as far as its name tells, is name:
// BASE.LCF of BASEnnn.ASC.
std::string LinkFileOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  constexpr std::size_t Base = 4;
  const std::string upper = UpperAll(name);
  if (upper.size() < Base + 3 + 4 || !EndsWithAnyCase(upper, ".ASC") ||
      upper.find_first_not_of("0123456789", Base) != upper.size() - 4) {
    return "BASE.LCF";
  }
  return upper.substr(0, Base) + ".LCF";
}

// A database: its signature, and a NUL within its header, which no text file holds.
bool IsDatabase(const SourceText& t) {
  const std::string_view head(t.Raw.data(), t.RawSize < GuideHeaderSize ? t.RawSize : GuideHeaderSize);
  return head.compare(0, SignatureSize, Signature) == 0 && head.find('\0') != std::string_view::npos;
}

// A link control file holds a "!Name:" or a "!Menu:" line, in any case; one not named so is
// no source file (whose first command is one of a source file).
bool IsLinkControl(const SourceText& t, const std::string& file) {
  bool named = false;
  std::string_view first;
  for (std::size_t i = 0; i < t.Lines.size(); ++i) {
    const std::string_view s = t.Line(i);
    if (s.empty() || s[0] != '!') continue;
    for (const std::string_view c : {command::Name, command::Credits, command::Menu, command::Short, command::File,
                                     command::SeeAlso}) {
      if (!StartsWithAnyCase(s, c)) continue;
      if (first.empty()) first = c;
      named = named || c == command::Name || c == command::Menu;
    }
  }
  if (!named) return false;
  const bool sourceFirst = first == command::Short || first == command::File || first == command::SeeAlso;
  return !sourceFirst || EndsWithAnyCase(file, ".LCF");
}

}  // namespace

bool LoadLinkControl(LinkControl& link, const SourceFiles& files, TextEncoding encoding, BuildFaults& faults) {
  const std::string& file = files.LinkPath;
  if (ReadSourceBytes(file, link.Text) != ReadOutcome::Read) {
    faults.Error(file, 0, fault::NotRegular());
    return false;
  }
  if (IsDatabase(link.Text)) {
    faults.Error(file, 0, fault::IsDatabase(file));
    return false;
  }
  link.Text.Page = files.Page;
  SplitSourceLines(link.Text, encoding);
  if (!IsLinkControl(link.Text, file)) {
    faults.Error(file, 0, fault::NotLinkControl(LinkFileOf(file)));
    return false;
  }
  return true;
}

void ReadLinkControl(LinkControl& link, const SourceFiles& files, BuildFaults& faults) {
  const std::string& file = files.LinkPath;
  const SourceText& text = link.Text;
  enum class In : unsigned char { Nothing, Credits, Menu } in = In::Nothing;
  bool haveName = false;
  bool haveCredits = false;
  // A line outside every menu is told once, until the next command: the lines after it belong
  // to no menu for the same reason.
  bool outsideTold = false;
  std::vector<std::uint32_t> creditLines;  // the lines after !Credits:, until the next command
  std::size_t bad = 0;
  ShowReadFaults(text, bad, 0, faults);
  const auto endCredits = [&]() {
    if (in != In::Credits) return;
    // The empty lines that end the credit lines are no credit lines.
    while (!creditLines.empty() && text.Line(creditLines.back() - 1).empty()) creditLines.pop_back();
    for (std::size_t i = 0; i < creditLines.size(); ++i) {
      const Checker at{faults, file, creditLines[i]};
      if (i == CreditCount) at.Error(fault::TooManyCredits());
      if (i >= CreditCount) continue;
      link.Credits[i] = std::string(text.Line(creditLines[i] - 1));
      at.HeaderText(link.Credits[i], CreditLimit, fault::CreditTooLong());
    }
    creditLines.clear();
  };
  for (std::size_t i = 0; i < text.Lines.size(); ++i) {
    const auto ln = static_cast<std::uint32_t>(i + 1);
    const Checker at{faults, file, ln};
    ShowReadFaults(text, bad, ln, faults);
    const std::string_view s = text.Line(i);
    const bool isCommand = StartsWith(s, command::Name) || StartsWith(s, command::Credits) || StartsWith(s, command::Menu);
    if (isCommand) {
      endCredits();
      outsideTold = false;
    } else {
      std::string_view word;
      const std::string_view like = LookalikeCommand(s, {command::Name, command::Credits, command::Menu}, word);
      if (!like.empty()) {
        const std::string_view readAs = in == In::Credits ? "a credit line"
                                        : in == In::Menu  ? "a menu item"
                                                          : "a line outside the menus";
        at.Warning(fault::LooksLike(word, like, readAs, text.Page));
      }
    }
    if (StartsWith(s, command::Name)) {
      in = In::Nothing;
      if (haveName) at.Error(fault::SecondName());
      haveName = true;
      link.Title = TextAfter(s, command::Name.size());
      at.HeaderText(link.Title, TitleLimit, fault::TitleTooLong());
    } else if (StartsWith(s, command::Credits)) {
      in = In::Credits;
      if (haveCredits) at.Error(fault::SecondCredits());
      haveCredits = true;
      if (!AllBlanks(s.substr(command::Credits.size()))) at.Error(fault::CreditsAlone());
    } else if (StartsWith(s, command::Menu)) {
      in = In::Menu;
      if (link.Menus.size() == MaxMenus) at.Error(fault::TooManyMenus());
      link.Menus.push_back({TextAfter(s, command::Menu.size()), ln, {}, 0});
      LinkMenu& menu = link.Menus.back();
      menu.BodySize = MenuTitlePos(1) + CodedSizeApart(menu.Title);
      at.MenuText(menu.Title);
    } else if (in == In::Credits) {
      creditLines.push_back(ln);
    } else if (AllBlanks(s)) {
      continue;
    } else if (in == In::Menu) {
      LinkMenu& menu = link.Menus.back();
      const bool tooBig = menu.BodySize > MaxBodyLength;
      ReadItem(s, at, files, link, link.Menus.size() == 1 && menu.Items.empty());
      // Each item adds its target, its record and its text to the menu's body.
      menu.BodySize += MenuTargetSize + MenuRecordSize + CodedSizeApart(menu.Items.back().Text);
      if (!tooBig && menu.BodySize > MaxBodyLength) at.Error(fault::MenuTooBig());
    } else if (!outsideTold) {
      outsideTold = true;
      at.Error(fault::OutsideMenu());
    }
  }
  endCredits();
  if (!haveName) faults.Error(file, 0, fault::NoName());
}

}  // namespace kivra
