/*
 * Keeps a growing list of file nodes and answers two questions about an offset: which node starts
 * exactly there, and which node's range holds it. Changes to the nodes mark the affected lookup
 * caches stale, and the next lookup rebuilds the one it needs, so even const calls write to the
 * object. Where several nodes match, the earliest in the list wins. The separate list of structure
 * notes depends on the caller adding them in ascending offset order, since nothing here sorts it.
 */
#include "index/guide_index.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "io/stop.h"

namespace kivra {

namespace {

// Room for the first nodes, had at once.
constexpr std::size_t FirstNodes = 64;

[[noreturn]] void OutOfMemory() { IoFail(ENOMEM, "allocate", "file node"); }

}  // namespace

void GuideIndex::Invalidate() const {
  offsetIndexReady_ = false;
  rangeIndexReady_ = false;
}

void GuideIndex::BuildOffsetIndex() const {
  offsetIndex_.clear();
  offsetIndex_.reserve(files_.size());
  for (std::uint32_t i = 0; i < files_.size(); ++i) offsetIndex_.emplace_back(files_[i].Offset, i);
  // A stable sort keeps equal offsets in list order, so dropping repeats leaves the lowest list
  // index for each. Offsets 50, 20, 50 become (20,1), (50,0), (50,2), and then (50,2) goes.
  std::stable_sort(offsetIndex_.begin(), offsetIndex_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  offsetIndex_.erase(std::unique(offsetIndex_.begin(), offsetIndex_.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    offsetIndex_.end());
  offsetIndexReady_ = true;
}

std::int64_t GuideIndex::FindOffset(std::int32_t offset) const {
  // Strictly ascending offsets also rule out repeats, so the one hit is the first match and no
  // sorted copy is needed.
  if (offsetsAscending_) {
    auto it = std::lower_bound(files_.begin(), files_.end(), offset,
                               [](const FileNode& n, std::int32_t v) { return n.Offset < v; });
    if (it == files_.end() || it->Offset != offset) return -1;
    return it - files_.begin();
  }
  if (!offsetIndexReady_) BuildOffsetIndex();
  auto it = std::lower_bound(offsetIndex_.begin(), offsetIndex_.end(), offset,
                             [](const auto& e, std::int32_t v) { return e.first < v; });
  if (it == offsetIndex_.end() || it->first != offset) return -1;
  return it->second;
}

// Cuts the number line at the range bounds, gives each piece to the earliest node covering it,
// then lays buckets over the starts. With ranges 10..20 and 15..30 the starts are 10, 15, 21, 31;
// the first node takes pieces 0 and 1, the second only piece 2.
void GuideIndex::BuildRangeIndex() const {
  pieceStart_.clear();
  for (const FileNode& n : files_) {
    if (n.FirstLong > n.LastLong) continue;
    pieceStart_.push_back(n.FirstLong);
    // The end is exclusive and held in 64 bits, so a last offset of 2147483647 plus one does not
    // overflow.
    pieceStart_.push_back(static_cast<std::int64_t>(n.LastLong) + 1);
  }
  std::sort(pieceStart_.begin(), pieceStart_.end());
  pieceStart_.erase(std::unique(pieceStart_.begin(), pieceStart_.end()), pieceStart_.end());
  const std::size_t pieces = pieceStart_.empty() ? 0 : pieceStart_.size() - 1;
  pieceOwner_.assign(pieces, 0);
  // Nodes paint their pieces in discovery order; a painted piece is skipped through a chain
  // of "next unpainted piece" links, so every piece is painted once.
  std::vector<std::uint32_t> next(pieces + 1);
  // The extra slot at index pieces is never painted; it stops a search that runs off the right
  // end.
  for (std::size_t k = 0; k <= pieces; ++k) next[k] = static_cast<std::uint32_t>(k);
  auto find = [&next](std::uint32_t k) {
    std::uint32_t root = k;
    while (next[root] != root) root = next[root];
    while (next[k] != root) {
      const std::uint32_t up = next[k];
      next[k] = root;
      k = up;
    }
    return root;
  };
  for (std::uint32_t i = 0; i < files_.size(); ++i) {
    const FileNode& n = files_[i];
    if (n.FirstLong > n.LastLong) continue;
    const auto lo = static_cast<std::uint32_t>(
        std::lower_bound(pieceStart_.begin(), pieceStart_.end(), static_cast<std::int64_t>(n.FirstLong)) -
        pieceStart_.begin());
    const auto hi = static_cast<std::uint32_t>(
        std::lower_bound(pieceStart_.begin(), pieceStart_.end(), static_cast<std::int64_t>(n.LastLong) + 1) -
        pieceStart_.begin());
    for (std::uint32_t k = find(lo); k < hi; k = find(k)) {
      pieceOwner_[k] = i + 1;
      next[k] = k + 1;
    }
  }
  bucketFirst_.clear();
  bucketShift_ = 0;
  if (!pieceStart_.empty()) {
    // With starts 10, 15, 21, 31 the span is 21; it is halved until it is at most 8, giving a
    // shift of 2.
    const auto span = static_cast<std::uint64_t>(pieceStart_.back() - pieceStart_.front());
    while ((span >> bucketShift_) > 2 * pieceStart_.size()) ++bucketShift_;
    // One bucket more than the highest start falls in, because a lookup also reads the entry after
    // its own.
    const std::size_t buckets = static_cast<std::size_t>(span >> bucketShift_) + 2;
    bucketFirst_.resize(buckets);
    std::size_t i = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::int64_t begin = pieceStart_.front() + static_cast<std::int64_t>(b << bucketShift_);
      while (i < pieceStart_.size() && pieceStart_[i] < begin) ++i;
      bucketFirst_[b] = static_cast<std::uint32_t>(i);
    }
  }
  rangeIndexReady_ = true;
}

void GuideIndex::AppendFileNode(const FileNode& node) {
  try {
    if (files_.capacity() == 0) files_.reserve(FirstNodes);
    // Compared before the push, while back() is still the previous node. An equal offset clears
    // the flag too, and only Release sets it again.
    if (!files_.empty() && node.Offset <= files_.back().Offset) offsetsAscending_ = false;
    files_.push_back(node);
    // Storage for the next node is had before it is needed, so running out shows right
    // after a node is filled.
    if (files_.size() == files_.capacity()) files_.reserve(files_.capacity() * 2);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  Invalidate();
}

bool GuideIndex::AttachLong(std::int32_t parent, std::int32_t off) {
  const std::int64_t i = FindOffset(parent);
  if (i < 0) return false;
  FileNode& n = files_[static_cast<std::size_t>(i)];
  if (n.FirstLong == -1) {
    n.FirstLong = off;
    n.LastLong = off;
  } else {
    if (off < n.FirstLong) n.FirstLong = off;
    if (off > n.LastLong) n.LastLong = off;
  }
  // Node offsets are untouched here, so the offset index stays valid.
  rangeIndexReady_ = false;
  return true;
}

// The pointer leads into the list, so a later append that moves the storage leaves it dangling.
const FileNode* GuideIndex::NodeByNumber(std::uint32_t fileNumber) const {
  // files_[k] is the node numbered k + 1: a number outside the list (NoFile) has no node,
  // found without a walk, so many menu items that lead to no file cost no time per file.
  if (fileNumber >= 1 && fileNumber <= files_.size() && files_[fileNumber - 1].FileNumber == fileNumber) {
    return &files_[fileNumber - 1];
  }
  return nullptr;
}

void GuideIndex::TitleFile(std::uint32_t fileNumber, TitleFrom from, std::string_view title) {
  if (NodeByNumber(fileNumber) == nullptr) return;
  FileNode* node = &files_[fileNumber - 1];
  if (from == TitleFrom::Entry && node->TitledByMenu) return;
  node->Title.Assign(title);
  if (from == TitleFrom::Menu) node->TitledByMenu = true;
}

std::uint32_t GuideIndex::FileAtOffset(std::int32_t offset) const {
  const std::int64_t i = FindOffset(offset);
  return i < 0 ? NoFile : files_[static_cast<std::size_t>(i)].FileNumber;
}

std::uint32_t GuideIndex::FileContaining(std::int32_t offset) const {
  if (!rangeIndexReady_) {
    try {
      BuildRangeIndex();
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    }
  }
  // The last piece that starts at or below offset: among the starts of offset's bucket and
  // the one before them. The halving takes no branch on the data, which a lookup per
  // see-also entry would otherwise pay for in mispredictions.
  const std::int64_t v = offset;
  if (pieceStart_.empty() || v < pieceStart_.front() || v >= pieceStart_.back()) return NoFile;
  const auto b = static_cast<std::size_t>(static_cast<std::uint64_t>(v - pieceStart_.front()) >> bucketShift_);
  // In the example of BuildRangeIndex, offset 20 falls in bucket 2, whose first start is index 2
  // (21). Stepping back one gives 15, and the search over 15 and 21 settles on piece 1, owned by
  // the first node.
  const std::size_t lo = bucketFirst_[b] == 0 ? 0 : bucketFirst_[b] - 1;
  const std::int64_t* base = pieceStart_.data() + lo;
  std::size_t n = bucketFirst_[b + 1] - lo;
  // At each turn base[0] is at or below v and the answer lies within the next n starts; removing
  // the smaller half keeps n at one or more.
  while (n > 1) {
    const std::size_t half = n / 2;
    base = base[half] <= v ? base + half : base;
    n -= half;
  }
  const auto k = static_cast<std::size_t>(base - pieceStart_.data());
  if (pieceOwner_[k] == 0) return NoFile;
  return files_[pieceOwner_[k] - 1].FileNumber;
}

void GuideIndex::NoteIndexedStruc(std::int32_t offset, std::uint16_t bodyLength, IndexedKind kind) {
  try {
    indexed_.push_back(IndexedStrucNote{offset, bodyLength, kind});
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

// Tries the last hit and the three after it, then falls back to a binary search. A miss leaves
// both bodyLength and the remembered position as they were.
bool GuideIndex::IndexedStruc(std::int32_t offset, std::uint16_t& bodyLength) const {
  // The structures asked for mostly follow one another: a look at the next few first.
  for (std::size_t k = lastIndexed_; k < indexed_.size() && k < lastIndexed_ + 4; ++k) {
    if (indexed_[k].Offset == offset) {
      lastIndexed_ = k;
      bodyLength = indexed_[k].BodyLength;
      return true;
    }
  }
  const auto it = std::lower_bound(indexed_.begin(), indexed_.end(), offset,
                                   [](const IndexedStrucNote& e, std::int32_t v) { return e.Offset < v; });
  if (it == indexed_.end() || it->Offset != offset) return false;
  lastIndexed_ = static_cast<std::size_t>(it - indexed_.begin());
  bodyLength = it->BodyLength;
  return true;
}

std::uint32_t ShownNumber(std::uint32_t fileNumber) {
  return fileNumber == NoFile ? NoFileShown : fileNumber;
}

// Swapping with an empty temporary gives up the storage, which clear() would keep. The public
// counters keep their values, and pointers from NodeByNumber no longer hold.
void GuideIndex::Release() {
  std::vector<FileNode>().swap(files_);
  std::vector<std::pair<std::int32_t, std::uint32_t>>().swap(offsetIndex_);
  std::vector<std::int64_t>().swap(pieceStart_);
  std::vector<std::uint32_t>().swap(pieceOwner_);
  std::vector<std::uint32_t>().swap(bucketFirst_);
  std::vector<IndexedStrucNote>().swap(indexed_);
  lastIndexed_ = 0;
  offsetsAscending_ = true;
  Invalidate();
}

}  // namespace kivra
