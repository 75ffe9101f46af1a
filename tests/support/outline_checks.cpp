#include "outline_checks.h"

#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "index/index_pass.h"
#include "ngdb/database_file.h"
#include "ngdb/guide.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"

namespace kivra::testkit {

namespace {

// A text of code page 437 as a line shows it: printable ASCII as it is, every other byte as \xNN.
std::string Shown(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '\\' && c != '"') {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  return out + "\"";
}

std::string N(std::int64_t v) { return std::to_string(v); }

// The file of a file number as lines show it.
std::string FileShown(std::uint32_t file) { return file == NoFile ? "none" : N(file); }

// The entries and texts of a file of the outline, numbered from 1, as index ranges.
struct Ranges {
  std::uint32_t FirstEntry, EndEntry, FirstText, EndText;
};
Ranges RangesOf(const GuideOutline& o, std::uint32_t file) {
  const OutlineFile& f = o.Files[file - 1];
  return {f.FirstEntry, EntriesEnd(o, file), f.FirstText, TextsEnd(o, file)};
}

// The see-also items of each text, as index ranges of SeeAlsos.
std::vector<std::pair<std::uint32_t, std::uint32_t>> SeeAlsosOfTexts(const GuideOutline& o) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(o.Texts.size(), {0, 0});
  for (std::uint32_t k = 0; k < o.SeeAlsos.size(); ++k) {
    auto& r = ranges.at(o.SeeAlsos[k].Text);
    if (r.first == r.second) r.first = k;
    r.second = k + 1;
  }
  return ranges;
}

// What a target leads to, whatever the layout: a file's structure, an entry's text (of the file
// whose range holds it first, else of the first file that shows it), a text in no file, or
// nothing the outline knows.
class Places {
 public:
  explicit Places(const GuideOutline& o) {
    for (std::uint32_t f = 1; f <= o.Files.size(); ++f) {
      files_.emplace(o.Files[f - 1].Offset, f);
      const Ranges r = RangesOf(o, f);
      for (std::uint32_t t = r.FirstText; t < r.EndText; ++t) {
        const OutlineText& text = o.Texts[t];
        const std::string shown =
            text.Entry == NoEntry ? "the text of file " + N(f) : "the text of entry " + N(f) + "." + N(text.Entry - r.FirstEntry);
        texts_.emplace(std::make_pair(f, text.Offset), shown);
        anyTexts_.emplace(text.Offset, shown);
      }
    }
    for (std::size_t u = 0; u < o.Unfiled.size(); ++u) unfiled_.emplace(o.Unfiled[u], u + 1);
  }

  std::string Of(std::int32_t target, std::uint32_t holder) const {
    if (const auto f = files_.find(target); f != files_.end()) return "file " + N(f->second);
    if (const auto t = texts_.find({holder, target}); t != texts_.end()) return t->second;
    if (const auto t = anyTexts_.find(target); t != anyTexts_.end()) return t->second;
    if (const auto u = unfiled_.find(target); u != unfiled_.end()) return "unfiled " + N(static_cast<std::int64_t>(u->second));
    return "elsewhere";
  }

 private:
  std::map<std::int32_t, std::uint32_t> files_;  // the first file of each offset
  std::map<std::pair<std::uint32_t, std::int32_t>, std::string> texts_;
  std::map<std::int32_t, std::string> anyTexts_;
  std::map<std::int32_t, std::size_t> unfiled_;
};

std::string MenuItemText(const GuideOutline& o, const OutlineItem& i) {
  return std::string(o.Menus.at(i.Menu).Items.at(i.Item).Text.View());
}

// The lines of both forms: shaped, each target as what it leads to; else every field as it is.
std::vector<std::string> Lines(const GuideOutline& o, bool shaped) {
  const Places places(o);
  const auto where = [&](std::int32_t target, std::uint32_t holder) {
    return shaped ? places.Of(target, holder) : N(target) + " in " + FileShown(holder);
  };
  std::vector<std::string> lines;
  lines.push_back("title " + Shown(o.Title.View()));
  for (std::size_t c = 0; c < CreditCount; ++c) lines.push_back("credit " + N(static_cast<std::int64_t>(c)) + " " + Shown(o.Credits[c].View()));
  lines.push_back("files " + N(o.FileCount) + ", " + N(static_cast<std::int64_t>(o.Files.size())) + " walked" +
                  (o.Stop ? ", stopped" : ""));
  for (std::size_t m = 0; m < o.Menus.size(); ++m) {
    lines.push_back("menu " + N(static_cast<std::int64_t>(m)) + " " + Shown(o.Menus[m].Title.View()) + ", " +
                    N(o.Menus[m].ItemCount) + " items");
  }
  for (const OutlineItem& i : o.Items) {
    std::string line = "item " + N(i.Menu) + "." + N(i.Item) + " " + Shown(MenuItemText(o, i)) + " -> ";
    // Shaped, the file whose range holds an item's target is no matter: it leads nowhere.
    line += shaped ? places.Of(i.Target, NoFile)
                   : N(i.Target) + " opens " + FileShown(i.Opens) + " held by " + FileShown(i.Holder);
    lines.push_back(line);
  }
  const auto items = SeeAlsosOfTexts(o);
  for (std::uint32_t f = 1; f <= o.Files.size(); ++f) {
    const OutlineFile& file = o.Files[f - 1];
    const Ranges r = RangesOf(o, f);
    std::string head = "file " + N(file.Number) + (file.Id == ShortId ? " short " : " long ") + Shown(file.Title.View());
    if (!shaped) head += " at " + N(file.Offset);
    lines.push_back(head);
    for (std::uint32_t e = r.FirstEntry; e < r.EndEntry; ++e) {
      const OutlineEntry& entry = o.Entries[e];
      std::string line = " entry " + N(f) + "." + N(e - r.FirstEntry) + " " + Shown(EntryText(o, entry)) + " -> ";
      switch (entry.Leads) {
        case EntryLeads::Nowhere: line += "nowhere"; break;
        case EntryLeads::OtherFile: line += "file " + FileShown(entry.File); break;
        case EntryLeads::ThisFile: line += "its text"; break;
      }
      if (!shaped) line += " (" + N(entry.Target) + ")";
      lines.push_back(line);
    }
    for (std::uint32_t t = r.FirstText; t < r.EndText; ++t) {
      const OutlineText& text = o.Texts[t];
      std::string line = text.Entry == NoEntry ? " its own text" : " the text of entry " + N(f) + "." + N(text.Entry - r.FirstEntry);
      if (!shaped) line += " at " + N(text.Offset);
      lines.push_back(line);
      for (std::uint32_t k = items[t].first; k < items[t].second; ++k) {
        const OutlineSeeAlso& a = o.SeeAlsos[k];
        lines.push_back("  see also " + Shown(SeeAlsoText(o, a)) + " -> " + where(a.Target, a.File) +
                        (shaped ? ", in file " + FileShown(a.File) : ""));
      }
    }
  }
  if (shaped) {
    lines.push_back("unfiled " + N(static_cast<std::int64_t>(o.Unfiled.size())));
  } else {
    for (const std::int32_t u : o.Unfiled) lines.push_back("unfiled " + N(u));
  }
  return lines;
}

// The first column of an entry's text: without its leading blanks, cut at its first run of
// two or more blanks.
std::string_view FirstColumnOf(std::string_view text) {
  const std::size_t a = text.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const std::size_t run = text.find("  ", a);
  return text.substr(a, run == std::string_view::npos ? std::string_view::npos : run - a);
}

std::string_view Trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') + 1 - a);
}

// The entry (of the file's, by their index) that a see-also item names; -1 for none.
std::int64_t NamedEntry(const GuideOutline& o, std::uint32_t file, std::string_view item) {
  const Ranges r = RangesOf(o, file);
  std::set<std::string_view> seen;
  std::int64_t byColumn = -1;
  std::size_t columns = 0;
  const std::string_view trimmed = Trimmed(item);
  for (std::uint32_t e = r.FirstEntry; e < r.EndEntry; ++e) {
    const std::string_view text = EntryText(o, o.Entries[e]);
    if (!seen.insert(text).second) continue;  // the first of a text is the entry of that text
    if (text == item) return e - r.FirstEntry;
    if (!trimmed.empty() && FirstColumnOf(text) == trimmed) {
      byColumn = e - r.FirstEntry;
      ++columns;
    }
  }
  return columns == 1 ? byColumn : -1;
}

// The outline a round trip leads to, laid out anew: file k at k * FileStep, the text of its
// entry i at k * FileStep + 1 + i.
constexpr std::int32_t FileStep = 100000;
std::int32_t FileAt(std::uint32_t file) { return static_cast<std::int32_t>(file) * FileStep; }
std::int32_t TextAt(std::uint32_t file, std::uint32_t entry) { return FileAt(file) + 1 + static_cast<std::int32_t>(entry); }

GuideOutline Carried(const GuideOutline& o) {
  if (o.Stop) throw std::runtime_error("a round trip carries no outline of a walk that stopped");
  GuideOutline c;
  c.Title = o.Title;
  for (std::size_t i = 0; i < CreditCount; ++i) c.Credits[i] = o.Credits[i];
  c.FileCount = o.FileCount;
  const auto files = static_cast<std::uint32_t>(o.Files.size());
  const auto hasEntries = [&](std::uint32_t f) { return RangesOf(o, f).EndEntry > RangesOf(o, f).FirstEntry; };
  // Where a file's own structure stands, for "nowhere" with 999 files or more too.
  const auto nowhereFile = [&]() -> std::uint32_t { return files >= 999 ? 999u : NoFile; };

  // The titles: the last entry's that leads to a file, unless a menu item gives one; the last
  // item wins.
  std::vector<std::string> titles(files + 1);
  for (std::uint32_t f = 1; f <= files; ++f) {
    const Ranges r = RangesOf(o, f);
    for (std::uint32_t e = r.FirstEntry; e < r.EndEntry; ++e) {
      const OutlineEntry& entry = o.Entries[e];
      if (entry.Leads == EntryLeads::OtherFile && entry.File >= 1 && entry.File <= files) titles[entry.File] = EntryText(o, entry);
    }
  }
  for (const MenuRecord& menu : o.Menus) {
    MenuRecord m;
    m.Title = menu.Title;
    m.ItemCount = menu.ItemCount;
    c.Menus.push_back(m);
  }
  for (const OutlineItem& i : o.Items) {
    const MenuItem& item = o.Menus.at(i.Menu).Items.at(i.Item);
    // The text ends where the blanks before the object file begin.
    std::string_view text = item.Text.View();
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    MenuItem read;
    read.Text.Assign(text);
    std::uint32_t opens = i.Opens;
    if (opens == NoFile) opens = i.Menu == 0 && i.Item == 0 && files > 0 ? 1u : nowhereFile();
    read.Target = opens == NoFile ? NoOffset : FileAt(opens);
    c.Menus[i.Menu].Items.push_back(read);
    c.Items.push_back(OutlineItem{i.Menu, i.Item, read.Target, opens, NoFile});
    if (opens != NoFile && opens <= files) {
      std::string title(c.Menus[i.Menu].Title.View().substr(0, 8));
      title += ": ";
      title += read.Text.View();
      titles[opens] = title;
    }
  }

  // The files, their entries and texts.
  for (std::uint32_t f = 1; f <= files; ++f) {
    const Ranges r = RangesOf(o, f);
    OutlineFile file;
    file.Number = f;
    file.Id = hasEntries(f) ? ShortId : LongId;
    file.Offset = FileAt(f);
    file.Title.Assign(titles[f]);
    file.FirstEntry = static_cast<std::uint32_t>(c.Entries.size());
    file.FirstText = static_cast<std::uint32_t>(c.Texts.size());
    c.Files.push_back(file);
    if (!hasEntries(f)) {
      c.Texts.push_back(OutlineText{FileAt(f), NoEntry});
    }
    for (std::uint32_t e = r.FirstEntry; e < r.EndEntry; ++e) {
      const OutlineEntry& entry = o.Entries[e];
      OutlineEntry carried = entry;
      carried.TextAt = static_cast<std::uint32_t>(c.EntryTexts.size());
      c.EntryTexts += EntryText(o, entry);
      if (entry.Leads == EntryLeads::OtherFile) carried.Target = FileAt(entry.File);
      if (entry.Leads == EntryLeads::ThisFile) {
        carried.Target = TextAt(f, e - r.FirstEntry);
        c.Texts.push_back(OutlineText{carried.Target, static_cast<std::uint32_t>(c.Entries.size())});
      }
      c.Entries.push_back(carried);
    }
  }

  // The see-also items, text by text: the texts of each file come in the same order.
  const auto items = SeeAlsosOfTexts(o);
  for (std::uint32_t f = 1; f <= files; ++f) {
    const Ranges from = RangesOf(o, f);
    const std::uint32_t to = c.Files[f - 1].FirstText;
    for (std::uint32_t t = from.FirstText; t < from.EndText; ++t) {
      for (std::uint32_t k = items[t].first; k < items[t].second; ++k) {
        const OutlineSeeAlso& a = o.SeeAlsos[k];
        OutlineSeeAlso carried = a;
        carried.Text = to + (t - from.FirstText);
        carried.TextAt = static_cast<std::uint32_t>(c.SeeAlsoTexts.size());
        c.SeeAlsoTexts += SeeAlsoText(o, a);
        const std::uint32_t named = a.File != NoFile ? a.File : nowhereFile();
        carried.Target = 0;
        carried.File = NoFile;
        if (named != NoFile && named <= files) {
          if (!hasEntries(named)) {
            carried.Target = FileAt(named);
            carried.File = named;
          } else if (const std::int64_t e = NamedEntry(o, named, SeeAlsoText(o, a)); e >= 0) {
            const OutlineEntry& entry = o.Entries[RangesOf(o, named).FirstEntry + static_cast<std::uint32_t>(e)];
            if (entry.Leads == EntryLeads::ThisFile) {
              carried.Target = TextAt(named, static_cast<std::uint32_t>(e));
              carried.File = named;
            }
          }
        }
        c.SeeAlsos.push_back(carried);
      }
    }
  }
  return c;
}

}  // namespace

GuideOutline OutlineOfDatabase(const std::string& path) {
  Guide guide;
  if (!DatabaseOpen(guide.File, path)) throw std::runtime_error(path + " does not open");
  ReadGuideHeader(guide);
  ReadMenus(guide);
  GuideIndex index;
  BuildIndex(guide, index);
  return OutlineGuide(guide, index, OutlineParts::WithSeeAlsos);
}

std::vector<std::string> OutlineLines(const GuideOutline& o) { return Lines(o, false); }

std::vector<std::string> ShapeLines(const GuideOutline& o) { return Lines(o, true); }

std::vector<std::string> CarriedShapeLines(const GuideOutline& original) { return Lines(Carried(original), true); }

std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  std::string within;
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
    const std::string* a = i < want.size() ? &want[i] : nullptr;
    const std::string* b = i < got.size() ? &got[i] : nullptr;
    if (a != nullptr && b != nullptr && *a == *b) {
      if (a->rfind("file ", 0) == 0 || a->rfind("menu ", 0) == 0) within = *a;
      continue;
    }
    std::string s = "line " + std::to_string(i + 1);
    // A line of its own part (a file, a menu) is named as it is.
    const bool head = a != nullptr && (a->rfind("file ", 0) == 0 || a->rfind("menu ", 0) == 0);
    if (!within.empty() && !head) s += ", within " + within;
    s += "\n  want: " + (a != nullptr ? *a : std::string("(nothing more)"));
    s += "\n  got:  " + (b != nullptr ? *b : std::string("(nothing more)"));
    return s;
  }
  return "";
}

}  // namespace kivra::testkit
