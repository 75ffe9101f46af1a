#include "writers/site/file_pages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "index/guide_index.h"
#include "index/outline.h"
#include "index/source_walk.h"
#include "io/console.h"
#include "io/text_out.h"
#include "io/threads.h"
#include "ngdb/layout.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"
#include "writers/site/frame.h"
#include "writers/site/html_text.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/search_index.h"
#include "writers/site/site.h"
#include "writers/site/site_dir.h"
#include "writers/site/spool.h"
#include "writers/text_lines.h"

namespace kivra {

Text140 FirstTextLine(const StrucRead& s) {
  Text140 text;
  LineCursor cur = FirstLine(s.Buf(), s.BodyLength);
  while (MoreLines(cur)) {
    std::uint32_t consumed = 0;
    DecodeText(s.Buf(), cur.Pos, text, consumed);
    const std::string_view line = text.View();
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      const std::size_t last = line.find_last_not_of(' ');
      Text140 trimmed;
      trimmed.Assign(line.substr(first, last + 1 - first));
      return trimmed;
    }
    cur.Pos = NextTextPos(s.Buf(), cur.Pos, consumed);
    --cur.Lines;
  }
  return Text140{};
}

const StrucRead* ReadFirstEntryText(SourceWalk& walk, std::uint32_t entries) {
  Text140 text;
  std::int32_t target = NoOffset;
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(walk.Cursor, i, text, target);
    if (target == NoOffset || walk.Index.FileAtOffset(target) != NoFile) continue;
    return &ReadWalkStruc(walk, target);
  }
  return nullptr;
}

namespace {

constexpr char UnfiledTitle[] = "Texts in no source file";

// The buffers of the pages' bytes: those of the spool, so that a formatted buffer goes to it as
// it is.
constexpr std::size_t PageBufferBytes = 64u * 1024;

// The outline's file of a page, or none.
const OutlineFile* FileOfPage(const Site& site, std::uint32_t page) {
  const GuideOutline& outline = site.Plan.Outline;
  return page >= 1 && page <= outline.Files.size() ? &outline.Files[page - 1] : nullptr;
}

bool Untitled(const Site& site, std::uint32_t page) {
  const OutlineFile* file = FileOfPage(site, page);
  return page != UnfiledPage && (file == nullptr || file->Title.Empty());
}

// The page's title from the long text s, its first.
void TitleByFirstLine(Site& site, std::uint32_t page, const StrucRead& s) {
  if (page < site.LineTitles.size()) site.LineTitles[page].Assign(FirstTextLine(s).View());
}

// "Reached from:" and a link to every menu item (on the index page) and every entry of another
// page that leads to the page.
void WriteReachedFrom(TextOut& out, const Site& site, std::uint32_t page) {
  const SitePlan& plan = site.Plan;
  const std::span<const Reach> reach = plan.ReachedFrom(page);
  if (reach.empty()) return;
  OutWrite(out, "<p class=\"reached\">Reached from: ");
  std::string href;
  std::string text;
  for (std::size_t k = 0; k < reach.size() && k < ReachShown; ++k) {
    if (k > 0) OutWrite(out, " \xC2\xB7 ");
    const Reach& r = reach[k];
    href.assign("index.html#");
    if (r.IsMenu) {
      const MenuPlace& m = plan.MenuPlaces[r.Index];
      const MenuRecord& menu = plan.Outline.Menus[m.Menu];
      href += MenuItemId(m.Menu, m.Item);
      text.assign(menu.Title.View());
      text += ": ";
      text += menu.Items[m.Item].Text.View();
    } else {
      const std::uint32_t from = plan.EntryPage(r.Index);
      href.clear();
      site.Names.AppendPageHref(href, from, NoOffset);
      href += '#';
      char id[24];
      href.append(id, static_cast<std::size_t>(EntryIdTo(id, r.Index - plan.PageEntriesBegin(from)) - id));
      text.assign(plan.EntryText(plan.SiteEntries[r.Index]));
    }
    OutLinkHref(out, href, text, plan.Outline.Page);
  }
  if (reach.size() > ReachShown) OutWrite(out, " \xC2\xB7 and " + std::to_string(reach.size() - ReachShown) + " more");
  OutWrite(out, "</p>\n");
}

// The page's entries as a list, each with its id, as the plan noted them.
void WriteEntryList(TextOut& out, const Site& site, std::uint32_t page) {
  const SitePlan& plan = site.Plan;
  const std::size_t begin = plan.PageEntriesBegin(page);
  const std::size_t end = plan.PageEntriesEnd(page);
  if (begin == end) return;
  OutWrite(out, "<ul class=\"entries\">\n");
  char tag[40] = "<li id=\"";
  for (std::size_t i = begin; i < end; ++i) {
    const SiteEntry& e = plan.SiteEntries[i];
    char* at = EntryIdTo(tag + 8, i - begin);
    std::memcpy(at, "\">", 2);
    OutWrite(out, std::string_view(tag, static_cast<std::size_t>(at + 2 - tag)));
    if (e.HasTarget) {
      OutLink(out, site.Names, e.Page, e.Section, page, plan.EntryText(e), plan.Outline.Page);
    } else {
      OutHtml(out, plan.EntryText(e), plan.Outline.Page);
    }
    OutWrite(out, "</li>\n");
  }
  OutWrite(out, "</ul>\n");
}

// The start of a section, with the id of the long text at offset when it is the first time the
// page holds it.
void WriteSectionStart(TextOut& out, std::int32_t offset, bool withId) {
  if (!withId) {
    OutWrite(out, "<section>\n");
    return;
  }
  char tag[32] = "<section id=\"";
  char* end = SectionIdTo(tag + 13, offset);
  std::memcpy(end, "\">\n", 3);
  OutWrite(out, std::string_view(tag, static_cast<std::size_t>(end + 3 - tag)));
}

void WriteHeading(TextOut& out, std::string_view text, const CodePage& cp) {
  OutWrite(out, "<h2>");
  OutHtml(out, text, cp);
  OutWrite(out, "</h2>\n");
}

// The page's frame, heading and "Reached from" line, with a note at its top when not empty.
void WritePageHead(TextOut& out, const Site& site, std::uint32_t page, std::string_view noteHtml) {
  WritePageStart(out, site, FilePageTitleHtml(site, page, FileTitleHtml(site, page)), noteHtml,
                 site.Plan.PreviousPage(page), site.Plan.NextPage(page), Results::InPanel);
  OutWrite(out, "<h1>" + PageTitleHtml(site, page) + "</h1>\n");
  WriteReachedFrom(out, site, page);
}

// ---------------------------------------------------------------- the pieces of the pass

// A long text of a piece: where its bytes stand, what heads it, its see-also links.
struct PieceText {
  std::int32_t Offset = 0;
  std::uint16_t BodyLength = 0;
  bool WithId = false;      // the first time the page holds it: the section has its id
  bool WithHeading = false;
  std::uint32_t BytesAt = 0;  // its structure buffer's bytes from position 0, in the piece's Bytes
  std::uint32_t Reach = 0;    // how many: as far as its lines reach
  std::uint32_t HeadingAt = 0;  // its heading (code page 437), in the piece's Strings
  std::uint32_t HeadingLength = 0;
  std::uint32_t LinksEnd = 0;  // its see-also links: the piece's Links up to here, from the last text's
};

// A see-also link: where it leads, and its text (code page 437) in the piece's Strings.
struct PieceLink {
  SitePlace To;
  std::uint32_t TextAt = 0;
  std::uint32_t TextLength = 0;
};

// A full buffer of a piece's bytes as formatted.
struct PieceBuffer {
  std::vector<char> Bytes;
  std::size_t Used = 0;
};

// A run of one page as the walk read it: its start (frame, heading, "Reached from" and maybe
// its entries), texts, its end; and once formatted, its bytes.
struct PagePiece {
  std::uint32_t Page = 0;
  bool Begins = false;
  bool Entries = false;
  bool Ends = false;
  std::vector<PieceText> Texts;
  std::vector<PieceLink> Links;
  std::string Strings;
  std::vector<unsigned char> Bytes;
  std::vector<PieceBuffer> Out;
  // What stopped its formatting, if anything.
  std::exception_ptr Failed;
  bool Done = false;

  void Clear(std::uint32_t page) {
    Page = page;
    Begins = Entries = Ends = Done = false;
    Texts.clear();
    Links.clear();
    Strings.clear();
    Bytes.clear();
    Out.clear();
    Failed = nullptr;
  }

  std::string_view StringAt(std::uint32_t at, std::uint32_t length) const {
    return std::string_view(Strings).substr(at, length);
  }
  std::uint32_t AddString(std::string_view s) {
    const auto at = static_cast<std::uint32_t>(Strings.size());
    Strings += s;
    return at;
  }
};

// How far the lines of the long text s reach in its buffer: the position after the end of its
// last line that is written. The bytes from there on are not read by the decoder to make any
// line, so a copy of the buffer up to there writes the same lines.
std::uint32_t LinesReach(const StrucRead& s) {
  LineCursor cur = FirstLine(s.Buf(), s.BodyLength);
  std::uint32_t reach = static_cast<std::uint32_t>(StrucHeaderSize);
  while (MoreLines(cur)) {
    cur.Pos = NextTextPos(s.Buf(), cur.Pos);
    reach = cur.Pos;
    --cur.Lines;
  }
  return std::min<std::uint32_t>(std::max(reach, static_cast<std::uint32_t>(StrucHeaderSize)),
                                 static_cast<std::uint32_t>(StrucBufferSize));
}

// The piece's bytes, formatted into out; scratch holds each text's bytes while its lines are
// written.
void FormatPiece(const Site& site, const PagePiece& piece, TextOut& out, StrucBuf& scratch) {
  const std::uint32_t page = piece.Page;
  if (piece.Begins) {
    WritePageHead(out, site, page, {});
    if (piece.Entries) WriteEntryList(out, site, page);
  }
  std::uint32_t link = 0;
  for (const PieceText& t : piece.Texts) {
    WriteSectionStart(out, t.Offset, t.WithId);
    if (t.WithHeading) WriteHeading(out, piece.StringAt(t.HeadingAt, t.HeadingLength), site.Plan.Outline.Page);
    // A newline right after <pre> is not part of the text, so an empty first line still shows.
    OutWrite(out, "<pre>\n");
    std::memcpy(scratch, piece.Bytes.data() + t.BytesAt, t.Reach);
    StrucRead s;
    s.Id = LongId;
    s.Offset = t.Offset;
    s.BodyLength = t.BodyLength;
    s.Fresh = true;
    s.Bytes = &scratch;
    WriteTextLines(out, s, HtmlLinesDecoder(site.Plan.Outline.Page), HtmlLineRoom);
    OutWrite(out, "</pre>\n");
    // The see-also entries, as links to where the texts they name stand.
    if (link < t.LinksEnd) {
      OutWrite(out, "<p class=\"seealso\">See also: ");
      for (const std::uint32_t first = link; link < t.LinksEnd; ++link) {
        if (link > first) OutWrite(out, " \xC2\xB7 ");
        const PieceLink& l = piece.Links[link];
        OutLink(out, site.Names, l.To.Page, l.To.Section, page, piece.StringAt(l.TextAt, l.TextLength),
                site.Plan.Outline.Page);
      }
      OutWrite(out, "</p>\n");
    }
    OutWrite(out, "</section>\n");
  }
  if (piece.Ends) WritePageEnd(out);
}

// ---------------------------------------------------------------- the pass's threads

// Where the pieces go once formatted: the spool, in page order (the export), or a stream the
// caller opened.
class PagePass {
 public:
  // The pieces of site's pages to the spool, formatted on as many threads as the run may keep
  // busy beside its own (at most four); without any, on the walk's own thread.
  explicit PagePass(Site& site) : site_(site), into_(nullptr) {
    const unsigned jobs = RunJobs();
    const unsigned formatters = std::min(4u, jobs > 1 ? jobs - 1 : 0u);
    // What a thread needs is made here, so that nothing a thread does outside a piece can fail.
    scratches_.reserve(formatters);
    threads_.reserve(formatters);
    for (unsigned k = 0; k < formatters; ++k) {
      scratches_.push_back(std::make_unique<Scratch>());
      Scratch* scratch = scratches_.back().get();
      std::thread t;
      if (!StartThread(t, [this, scratch] { Format(*scratch); })) break;
      threads_.push_back(std::move(t));
    }
  }
  // The pieces of one page, formatted as they come straight into out.
  PagePass(Site& site, TextOut& into) : site_(site), into_(&into) {}
  ~PagePass() { Leave(); }
  PagePass(const PagePass&) = delete;
  PagePass& operator=(const PagePass&) = delete;

  bool ToSpool() const { return into_ == nullptr; }

  // A piece to fill, for page.
  std::unique_ptr<PagePiece> NewPiece(std::uint32_t page) {
    std::unique_ptr<PagePiece> piece;
    {
      const std::lock_guard<std::mutex> lock(lock_);
      if (!spare_.empty()) {
        piece = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!piece) piece = std::make_unique<PagePiece>();
    piece->Clear(page);
    return piece;
  }

  // The piece as the walk filled it: formatted now on this thread and handed over, or queued
  // for the threads, once the pieces not yet handed over leave room for it.
  void Submit(std::unique_ptr<PagePiece> piece) {
    if (into_ != nullptr) {
      FormatPiece(site_, *piece, *into_, scratch_->Bytes);
      return Recycle(std::move(piece));
    }
    if (threads_.empty()) {
      Deliver(*piece, true);
      return Recycle(std::move(piece));
    }
    const std::size_t bytes = piece->Bytes.size();
    std::unique_lock<std::mutex> lock(lock_);
    room_.wait(lock, [&] { return order_.empty() || (order_.size() < 4 * threads_.size() + 4 && held_ < HeldMost); });
    held_ += bytes;
    PagePiece* p = piece.get();
    order_.push_back(std::move(piece));
    toFormat_.push_back(p);
    lock.unlock();
    work_.notify_one();
  }

  // What failed at a hand-over (a stop of the spool, a formatting that ran out of memory): the
  // walk stops at its next page, with the stop the spool settles on, or with the error.
  void ThrowIfFailed() {
    if (!failed_.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> lock(lock_);
    if (outOfMemory_) throw std::bad_alloc();
    if (error_) std::rethrow_exception(error_);
    throw failure_;
  }

  // Waits until every piece is handed over; the threads end. The page being written when the
  // walk stopped (or the spool failed) is given up. What a formatting met that is no stop is
  // raised here.
  void Finish() {
    {
      std::unique_lock<std::mutex> lock(lock_);
      room_.wait(lock, [&] { return order_.empty(); });
    }
    Leave();
    if (ToSpool()) site_.Spool.Discard(pageOut_);
    const std::lock_guard<std::mutex> lock(lock_);
    if (outOfMemory_) throw std::bad_alloc();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // The bytes of the pieces not yet handed over, at most (one piece whatever its size).
  static constexpr std::size_t HeldMost = 4u << 20;

  struct Scratch {
    StrucBuf Bytes{};
  };

  // The threads go, once the queue is done with.
  void Leave() {
    {
      const std::lock_guard<std::mutex> lock(lock_);
      leaving_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  // The piece and its buffers kept for the next ones; what finds no room to be kept goes.
  void Recycle(std::unique_ptr<PagePiece> piece) noexcept {
    const std::lock_guard<std::mutex> lock(lock_);
    try {
      for (PieceBuffer& b : piece->Out) spareBuffers_.push_back(std::move(b.Bytes));
      piece->Out.clear();
      spare_.push_back(std::move(piece));
    } catch (const std::bad_alloc&) {
      piece.reset();
    }
  }

  // A formatting thread's stream: each full buffer goes to the piece it formats.
  struct Formatting {
    PagePass* Pass;
    PagePiece* Piece;
  };
  static void HandBuffer(TextOut& out) {
    auto& f = *static_cast<Formatting*>(out.HandTo);
    std::vector<char> next;
    {
      const std::lock_guard<std::mutex> lock(f.Pass->lock_);
      if (!f.Pass->spareBuffers_.empty()) {
        next = std::move(f.Pass->spareBuffers_.back());
        f.Pass->spareBuffers_.pop_back();
      }
    }
    if (next.size() < PageBufferBytes) next.resize(PageBufferBytes);
    f.Piece->Out.push_back(PieceBuffer{std::move(out.Buf), out.Used});
    out.Buf = std::move(next);
    out.Used = 0;
  }

  // A thread's work: pieces formatted as they come, and handed over in order by whichever
  // thread finds the next one done.
  void Format(Scratch& scratch) {
    TextOut out;
    out.IsOpen = true;
    out.OwnsFd = false;
    out.Limit = PageBufferBytes;
    out.Hand = HandBuffer;
    Formatting f{this, nullptr};
    out.HandTo = &f;
    for (;;) {
      PagePiece* piece = nullptr;
      {
        std::unique_lock<std::mutex> lock(lock_);
        work_.wait(lock, [&] { return !toFormat_.empty() || leaving_; });
        if (toFormat_.empty()) return;
        piece = toFormat_.front();
        toFormat_.pop_front();
      }
      f.Piece = piece;
      try {
        if (out.Buf.size() < PageBufferBytes) out.Buf.resize(PageBufferBytes);
        out.Used = 0;
        FormatPiece(site_, *piece, out, scratch.Bytes);
        if (out.Used > 0) HandBuffer(out);
      } catch (...) {
        piece->Failed = std::current_exception();
      }
      std::unique_lock<std::mutex> lock(lock_);
      piece->Done = true;
      HandOver(lock);
    }
  }

  // Hands over the pieces done at the head of the order, unless another thread is at it.
  void HandOver(std::unique_lock<std::mutex>& lock) {
    if (handing_) return;
    handing_ = true;
    while (!order_.empty() && order_.front()->Done) {
      std::unique_ptr<PagePiece> piece = std::move(order_.front());
      order_.pop_front();
      const std::size_t bytes = piece->Bytes.size();
      lock.unlock();
      Deliver(*piece, false);
      Recycle(std::move(piece));
      lock.lock();
      held_ -= bytes;
      room_.notify_all();
    }
    handing_ = false;
  }

  // A piece to the spool, in page order: its page begun, its bytes (formatted now, when
  // formatNow), its page closed. A failure gives the page up and stops the pass.
  void Deliver(PagePiece& piece, bool formatNow) {
    if (failed_.load(std::memory_order_acquire)) return;
    try {
      if (piece.Failed) std::rethrow_exception(piece.Failed);
      if (piece.Begins) site_.Spool.Create(pageOut_, piece.Page, site_.Names.PageName(piece.Page));
      if (formatNow) {
        FormatPiece(site_, piece, pageOut_, scratch_->Bytes);
      } else {
        for (PieceBuffer& b : piece.Out) {
          // The formatted buffer itself goes to the spool, which gives another back.
          pageOut_.Buf.swap(b.Bytes);
          pageOut_.Used = b.Used;
          OutFlush(pageOut_);
          pageOut_.Buf.swap(b.Bytes);
          if (pageOut_.Buf.size() < pageOut_.Limit) pageOut_.Buf.resize(pageOut_.Limit);
        }
      }
      if (piece.Ends) site_.Spool.Close(pageOut_);
    } catch (const RunStop& stop) {
      GiveUpPage();
      Fail(stop, nullptr);
    } catch (...) {
      GiveUpPage();
      Fail(RunStop{}, std::current_exception());
    }
  }

  // Noted on whichever thread met it; nothing here can fail (a stop that finds no memory to be
  // kept is told as the memory that ran out).
  void Fail(const RunStop& stop, std::exception_ptr error) noexcept {
    const std::lock_guard<std::mutex> lock(lock_);
    if (failed_.load(std::memory_order_relaxed)) return;
    try {
      failure_ = stop;
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
    }
    error_ = std::move(error);
    failed_.store(true, std::memory_order_release);
  }

  // The page being handed over is given up; the spool removes its file, or, when it can't be
  // told now, when it stops.
  void GiveUpPage() noexcept {
    try {
      site_.Spool.Discard(pageOut_);
    } catch (...) {
      pageOut_.IsOpen = false;
      pageOut_.Used = 0;
    }
  }

  Site& site_;
  TextOut* into_;
  // The walk's own, for what it formats itself.
  std::unique_ptr<Scratch> scratch_ = std::make_unique<Scratch>();
  // The page being handed over: only the thread that hands over touches it.
  TextOut pageOut_;

  std::mutex lock_;
  std::condition_variable work_;  // the threads wait for pieces
  std::condition_variable room_;  // the walk waits for room, and the end for the last piece
  // Guarded by lock_: every piece not yet handed over, in order; those not yet formatted.
  std::deque<std::unique_ptr<PagePiece>> order_;
  std::deque<PagePiece*> toFormat_;
  std::vector<std::unique_ptr<PagePiece>> spare_;
  std::vector<std::vector<char>> spareBuffers_;
  std::size_t held_ = 0;
  bool handing_ = false;
  bool leaving_ = false;
  std::atomic<bool> failed_{false};
  RunStop failure_;
  std::exception_ptr error_;
  bool outOfMemory_ = false;
  // One for each thread, made before it starts.
  std::vector<std::unique_ptr<Scratch>> scratches_;
  std::vector<std::thread> threads_;
};

// The walk's consumer that reads a file page: where its frame and heading go (a page without a
// title waits for its first text, which gives it), its entry list as the plan noted them, each
// long text as a section (with the id of its offset the first time the page holds it, and the
// entry's text as its heading) with its bytes as far as its lines reach, its see-also links
// where the plan leads them. Its pieces go to the pass; each page and each section also to the
// site's search, which reads the section's decoded text itself.
struct PageReader {
  static constexpr bool ReadsTexts = true;
  static constexpr bool MakesTitles = false;
  Site& Of;
  SourceWalk& Walk;
  PagePass& Pass;
  // An export's pass: the interrupt looked at and "Page : name" shown for each page, and the
  // search fed.
  bool Exports = true;
  std::uint32_t Page = 0;
  bool Started = false;
  // The sections that have their id on the page being read: an id stands once per page.
  std::unordered_set<std::int32_t> IdsOnPage;
  std::unique_ptr<PagePiece> Piece;

  PageReader(Site& site, SourceWalk& walk, PagePass& pass, bool exports)
      : Of(site), Walk(walk), Pass(pass), Exports(exports) {}

  void FileBegins(std::uint32_t page, std::int32_t) {
    Page = page;
    Started = false;
    IdsOnPage.clear();
    if (Exports) {
      // Looked at before the page is begun: an interrupt (or SIGTERM, SIGHUP) ends the pages
      // here, as a stop does, and the index pages are still written.
      if (InterruptPending()) StopInterrupted(InterruptSignal());
      Pass.ThrowIfFailed();
      if (Of.Settings.Progress) ConsoleLine({{"Page : "}, {Of.Names.PageName(page), TextKind::Name}});
    }
    Piece = Pass.NewPiece(page);
  }
  void Start() {
    Piece->Begins = true;
    Started = true;
    if (Exports && Of.Search != nullptr) Of.Search->PageBegins(Page, PageTitleHtml(Of, Page));
  }
  void ShortFile(std::uint32_t entries) {
    // The first text, which the walk reads next, read here first: it leaves the buffer as the
    // walk will find it.
    if (Untitled(Of, Page)) {
      if (const StrucRead* first = ReadFirstEntryText(Walk, entries)) TitleByFirstLine(Of, Page, *first);
    }
    Start();
    Piece->Entries = true;
  }
  void Entry(const WalkEntry&) {}
  void LongText(std::int32_t offset, const StrucRead& s, const WalkEntry* entry) {
    if (!Started) {
      if (Untitled(Of, Page)) TitleByFirstLine(Of, Page, s);
      Start();
    }
    const bool first = IdsOnPage.insert(offset).second;
    PieceText t;
    t.Offset = offset;
    t.BodyLength = s.BodyLength;
    t.WithId = first;
    std::string_view heading;
    Text140 line;
    if (entry != nullptr) {
      heading = entry->Text;
      t.WithHeading = true;
    } else if (Page == UnfiledPage) {
      line = FirstTextLine(s);
      heading = line.View();
      t.WithHeading = true;
    }
    if (first && Exports && Of.Search != nullptr) {
      // The text of a file opened by a long structure is found by its page's title.
      Of.Search->Section(Page, offset, entry == nullptr && Page != UnfiledPage ? PageTitleText(Of, Page) : heading,
                         entry != nullptr, s);
    }
    t.HeadingAt = Piece->AddString(heading);
    t.HeadingLength = static_cast<std::uint32_t>(heading.size());
    t.Reach = LinesReach(s);
    t.BytesAt = static_cast<std::uint32_t>(Piece->Bytes.size());
    Piece->Bytes.insert(Piece->Bytes.end(), s.Buf(), s.Buf() + t.Reach);
    t.LinksEnd = static_cast<std::uint32_t>(Piece->Links.size());
    Piece->Texts.push_back(t);
  }
  void SeeAlso(const WalkSeeAlso& s) {
    PieceLink l;
    l.To = Of.Plan.PlaceOfText(s.Target, s.File, Walk.Index.FileAtOffset(s.Target));
    l.TextAt = Piece->AddString(s.Text);
    l.TextLength = static_cast<std::uint32_t>(s.Text.size());
    Piece->Links.push_back(l);
    Piece->Texts.back().LinksEnd = static_cast<std::uint32_t>(Piece->Links.size());
  }
  void LongEnds() {
    // A page of many texts goes on in a piece of its own.
    if (Piece->Bytes.size() < Of.Settings.PieceBytes) return;
    Pass.Submit(std::move(Piece));
    Piece = Pass.NewPiece(Page);
  }
  void FileEnds() {
    if (!Started) Start();
    Piece->Ends = true;
    Pass.Submit(std::move(Piece));
  }
};

// The page of the long texts that no source file holds, each read as the walk reads a text.
void ReadUnfiledPage(PageReader& reader) {
  reader.FileBegins(UnfiledPage, NoOffset);
  reader.Start();
  for (const std::int32_t offset : reader.Of.Plan.UnfiledTexts()) {
    WalkLongText(reader.Walk, reader, offset, ReadWalkStruc(reader.Walk, offset), nullptr, true);
  }
  reader.FileEnds();
}

// The page in place of one that could not be written: its frame with the note, its entries,
// and each of its sections with its id and heading, without lines.
void WriteStubPage(Site& site, TextOut& out, std::uint32_t page, const std::string& noteHtml) {
  const SitePlan& plan = site.Plan;
  std::unordered_set<std::int32_t> ids;
  const auto section = [&](std::int32_t offset) { WriteSectionStart(out, offset, ids.insert(offset).second); };
  CreateSiteFile(site.Dir, out, site.Names.PageName(page));
  WritePageHead(out, site, page, noteHtml);
  WriteEntryList(out, site, page);
  if (page == UnfiledPage) {
    for (const std::int32_t offset : plan.UnfiledTexts()) {
      section(offset);
      OutWrite(out, "</section>\n");
    }
  } else if (plan.Outline.Files[page - 1].Id == LongId) {
    section(plan.Outline.Files[page - 1].Offset);
    OutWrite(out, "</section>\n");
  } else {
    for (std::size_t i = plan.PageEntriesBegin(page); i < plan.PageEntriesEnd(page); ++i) {
      const SiteEntry& e = plan.SiteEntries[i];
      if (e.Page != page || e.Section == NoOffset || ids.count(e.Section) != 0) continue;
      section(e.Section);
      WriteHeading(out, plan.EntryText(e), plan.Outline.Page);
      OutWrite(out, "</section>\n");
    }
  }
  WritePageEnd(out);
  OutClose(out);
}

// Stubs for the page the pass stopped in and every page after it. A stub that can't be
// written either is removed; the run still ends with the pass's stop.
void WriteStubPages(Site& site, std::uint32_t from) {
  const std::string note = "This page could not be written (\"" + StopNoteHtml(site.Pages.Stop) +
                           "\"), so its texts are missing.";
  std::vector<std::uint32_t> pages;
  if (from != UnfiledPage) {
    for (std::uint32_t page = from; page <= site.Plan.PagesPlanned; ++page) pages.push_back(page);
  }
  if (!site.Plan.UnfiledTexts().empty()) pages.push_back(UnfiledPage);
  TextOut& out = site.Out;
  for (const std::uint32_t page : pages) {
    try {
      WriteStubPage(site, out, page, note);
    } catch (const RunStop&) {
      // Given up: the name keeps what it held.
      if (out.IsOpen) OutDiscard(out);
    }
  }
}

}  // namespace

void PagesRead::Note(bool stopped) {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    done_ = true;
    stopped_ = stopped;
  }
  changed_.notify_all();
}

bool PagesRead::Wait(const std::atomic<bool>& leave) const {
  std::unique_lock<std::mutex> lock(lock_);
  while (!done_) {
    if (leave.load(std::memory_order_acquire)) return false;
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  return !stopped_;
}

bool PageWhole(const Site& site, std::uint32_t page) {
  if (!site.Pages.Stopped) return true;
  if (page == UnfiledPage) return false;
  return site.Pages.FirstStub == UnfiledPage || page < site.Pages.FirstStub;
}

std::string_view PageTitleText(const Site& site, std::uint32_t page) {
  if (page == UnfiledPage) return UnfiledTitle;
  if (const OutlineFile* file = FileOfPage(site, page); file != nullptr && !file->Title.Empty()) return file->Title.View();
  if (page < site.LineTitles.size()) return site.LineTitles[page].View();
  return {};
}

std::string FileTitleHtml(const Site& site, std::uint32_t page) {
  std::string html;
  AppendHtmlText(html, PageTitleText(site, page), site.Plan.Outline.Page);
  return html;
}

std::string FilePageTitleHtml(const Site& site, std::uint32_t page, std::string titleHtml) {
  if (page != UnfiledPage) {
    if (!titleHtml.empty()) titleHtml += TitleSeparator;
    AppendHtmlName(titleHtml, site.Names.FileStem(page));
  }
  return GuidePageTitle(site, titleHtml);
}

std::string PageTitleHtml(const Site& site, std::uint32_t page) {
  std::string html = FileTitleHtml(site, page);
  if (html.empty()) AppendHtmlName(html, site.Names.PageName(page));
  return html;
}

void WriteFilePages(Site& site, Guide& guide, GuideIndex& index) {
  site.Spool.Start(site.Dir);
  SourceWalk walk{guide, guide.Cursor, index};
  std::uint32_t page = 1;
  std::optional<RunStop> stop;
  try {
    PagePass pass(site);
    PageReader reader(site, walk, pass, true);
    try {
      for (; page <= site.Plan.PagesPlanned; ++page) {
        WalkSourceFile(walk, reader, site.Plan.Outline.Files[page - 1].Offset, page, true);
      }
      if (!site.Plan.UnfiledTexts().empty()) {
        page = UnfiledPage;
        ReadUnfiledPage(reader);
      }
    } catch (const RunStop& s) {
      // The page being read is given up (an interrupt comes between pages).
      stop = s;
    }
    site.Read.Note(stop.has_value());
    pass.Finish();
  } catch (...) {
    // What is no stop of the pages (memory that ran out) ends the run; no thread of the pass
    // outlives it.
    site.Read.Note(true);
    site.Spool.Stop();
    throw;
  }
  // The spool's failure comes first: it is at the page the pass stopped in, or before it.
  RunStop failure;
  std::uint32_t failed = 0;
  if (!site.Spool.Settle(failure, failed)) {
    stop = failure;
    page = failed;
  }
  site.Spool.Stop();
  if (!stop) return;
  site.Pages.Stopped = true;
  site.Pages.Stop = *stop;
  site.Pages.FirstStub = page;
  WriteStubPages(site, page);
}

void WritePageInto(Site& site, Guide& guide, GuideIndex& index, std::uint32_t page, TextOut& out) {
  SourceWalk walk{guide, guide.Cursor, index};
  PagePass pass(site, out);
  PageReader reader(site, walk, pass, false);
  if (page == UnfiledPage) {
    ReadUnfiledPage(reader);
  } else if (page >= 1 && page <= site.Plan.PagesPlanned) {
    WalkSourceFile(walk, reader, site.Plan.Outline.Files[page - 1].Offset, page, true);
  }
}

}  // namespace kivra
