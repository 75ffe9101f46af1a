// The search index of a docset, docSet.dsidx: an SQLite database with the table searchIndex
// (id, name, type, path) and the unique index anchor on (name, type, path). It is made on a
// thread of its own while the site's pages are written: its rows come from the plan, with the
// titles that the page pass gives the pages without one, and it is put in place once the
// pages are written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "io/text_out.h"

namespace kivra {

struct Site;

// For the pages that the plan let through and that were written whole (after a stop in the
// pages, those before it): named as a reader types them (AppendNameUtf8), a row for the
// guide (its title, else the docset's shown name), for each menu item (Category) and short
// entry (Entry) that leads to such a page, where the index page and the pages link it, and
// for the text of each file opened by a long structure (Section, named by its page's title),
// each naming the page and the section it leads to. One row per name and place: the first of
// these that names them gives the row its type. The rows stand in the order of the index
// (name, type, path). Written under a temporary name and renamed into place when whole.
class DocsetIndex {
 public:
  DocsetIndex() = default;
  ~DocsetIndex();
  DocsetIndex(const DocsetIndex&) = delete;
  DocsetIndex& operator=(const DocsetIndex&) = delete;

  // Begins the index of site's pages in the directory open as dir (shown names it in
  // failures); shownName is the docset's (UTF-8). Without a thread, the work waits for Finish.
  void Start(const Site& site, int dir, const std::string& shown, const std::string& shownName);
  // The index in place, once the pages are written: the thread's, or, after a stop of the
  // pages, one written anew for the pages written whole. An interrupt while it waits ends the
  // run, and there is no index; so does a failure, which is raised.
  void Finish(const Site& site);
  // The index is given up: its thread ends, its file goes.
  void Abandon();

 private:
  void Work();

  const Site* site_ = nullptr;
  int dir_ = -1;
  std::string shown_;
  std::string shownName_;
  TextOut part_;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;  // the thread's work is done (written whole, or failed)
  bool written_ = false;   // it wrote the index for pages all written whole
  std::atomic<bool> leaving_{false};  // the run goes on without it
};

}  // namespace kivra
