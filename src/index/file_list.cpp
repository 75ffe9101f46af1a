#include "index/file_list.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "io/stop.h"

namespace kivra {

std::vector<FileNode> FileList;
std::uint32_t ShortCount = 0;
std::int32_t LongCount = 0;
std::uint32_t FileCount = 0;

namespace {

// The lookups answer as a walk from the first node would, first match winning, without the
// walk. Offsets: while nodes come in ascending Offset order (as the index pass finds them)
// a binary search over the list itself; otherwise a sorted copy made when first needed.
bool OffsetsAscending = true;
bool OffsetIndexReady = false;
std::vector<std::pair<std::int32_t, std::uint32_t>> OffsetIndex;  // offset, first list index

// Ranges: the number line cut at every range bound; each piece holds the first node whose
// range covers it. Made when first needed after the ranges changed.
bool RangeIndexReady = false;
std::vector<std::int64_t> PieceStart;  // sorted starts; piece k is [PieceStart[k], PieceStart[k+1])
std::vector<std::uint32_t> PieceOwner; // list index + 1, or 0 for none
// Buckets over the span of the starts, about two per piece: bucket b begins at
// PieceStart[0] + (b << BucketShift), and BucketFirst[b] is the first start at or above
// that, so a lookup searches only the few starts of its own bucket.
std::vector<std::uint32_t> BucketFirst;
int BucketShift = 0;
// The structures the index pass met, offsets ascending.
std::vector<IndexedStrucNote> IndexedStrucs;
std::size_t LastIndexed = 0;  // where the last one asked for stands

void Invalidate() {
  OffsetIndexReady = false;
  RangeIndexReady = false;
}

[[noreturn]] void OutOfMemory() { IoFail(ENOMEM, "allocate", "file node"); }

void BuildOffsetIndex() {
  OffsetIndex.clear();
  OffsetIndex.reserve(FileList.size());
  for (std::uint32_t i = 0; i < FileList.size(); ++i) OffsetIndex.emplace_back(FileList[i].Offset, i);
  std::stable_sort(OffsetIndex.begin(), OffsetIndex.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  OffsetIndex.erase(std::unique(OffsetIndex.begin(), OffsetIndex.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    OffsetIndex.end());
  OffsetIndexReady = true;
}

// The list index of the first node with that Offset, or -1.
std::int64_t FindOffset(std::int32_t offset) {
  if (OffsetsAscending) {
    auto it = std::lower_bound(FileList.begin(), FileList.end(), offset,
                               [](const FileNode& n, std::int32_t v) { return n.Offset < v; });
    if (it == FileList.end() || it->Offset != offset) return -1;
    return it - FileList.begin();
  }
  if (!OffsetIndexReady) BuildOffsetIndex();
  auto it = std::lower_bound(OffsetIndex.begin(), OffsetIndex.end(), offset,
                             [](const auto& e, std::int32_t v) { return e.first < v; });
  if (it == OffsetIndex.end() || it->first != offset) return -1;
  return it->second;
}

void BuildRangeIndex() {
  PieceStart.clear();
  for (const FileNode& n : FileList) {
    if (n.FirstLong > n.LastLong) continue;
    PieceStart.push_back(n.FirstLong);
    PieceStart.push_back(static_cast<std::int64_t>(n.LastLong) + 1);
  }
  std::sort(PieceStart.begin(), PieceStart.end());
  PieceStart.erase(std::unique(PieceStart.begin(), PieceStart.end()), PieceStart.end());
  const std::size_t pieces = PieceStart.empty() ? 0 : PieceStart.size() - 1;
  PieceOwner.assign(pieces, 0);
  // Nodes paint their pieces in discovery order; a painted piece is skipped through a chain
  // of "next unpainted piece" links, so every piece is painted once.
  std::vector<std::uint32_t> next(pieces + 1);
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
  for (std::uint32_t i = 0; i < FileList.size(); ++i) {
    const FileNode& n = FileList[i];
    if (n.FirstLong > n.LastLong) continue;
    const auto lo = static_cast<std::uint32_t>(
        std::lower_bound(PieceStart.begin(), PieceStart.end(), static_cast<std::int64_t>(n.FirstLong)) -
        PieceStart.begin());
    const auto hi = static_cast<std::uint32_t>(
        std::lower_bound(PieceStart.begin(), PieceStart.end(), static_cast<std::int64_t>(n.LastLong) + 1) -
        PieceStart.begin());
    for (std::uint32_t k = find(lo); k < hi; k = find(k)) {
      PieceOwner[k] = i + 1;
      next[k] = k + 1;
    }
  }
  BucketFirst.clear();
  BucketShift = 0;
  if (!PieceStart.empty()) {
    const auto span = static_cast<std::uint64_t>(PieceStart.back() - PieceStart.front());
    while ((span >> BucketShift) > 2 * PieceStart.size()) ++BucketShift;
    const std::size_t buckets = static_cast<std::size_t>(span >> BucketShift) + 2;
    BucketFirst.resize(buckets);
    std::size_t i = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::int64_t begin = PieceStart.front() + static_cast<std::int64_t>(b << BucketShift);
      while (i < PieceStart.size() && PieceStart[i] < begin) ++i;
      BucketFirst[b] = static_cast<std::uint32_t>(i);
    }
  }
  RangeIndexReady = true;
}

}  // namespace

void AppendFileNode(const FileNode& node) {
  try {
    if (!FileList.empty() && node.Offset <= FileList.back().Offset) OffsetsAscending = false;
    FileList.push_back(node);
    // Storage for the next node is had before it is needed, so running out shows right
    // after a node is filled.
    if (FileList.size() == FileList.capacity()) FileList.reserve(FileList.capacity() * 2);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  Invalidate();
}

bool AttachLong(std::int32_t parent, std::int32_t off) {
  const std::int64_t i = FindOffset(parent);
  if (i < 0) return false;
  FileNode& n = FileList[static_cast<std::size_t>(i)];
  if (n.FirstLong == -1) {
    n.FirstLong = off;
    n.LastLong = off;
  } else {
    if (off < n.FirstLong) n.FirstLong = off;
    if (off > n.LastLong) n.LastLong = off;
  }
  RangeIndexReady = false;
  return true;
}

FileNode* NodeByNumber(std::uint32_t fileNumber) {
  // FileList[k] is the node numbered k + 1: a number outside the list (NoFile) has no node,
  // found without a walk, so many menu items that lead to no file cost no time per file.
  if (fileNumber >= 1 && fileNumber <= FileList.size() && FileList[fileNumber - 1].FileNumber == fileNumber) {
    return &FileList[fileNumber - 1];
  }
  return nullptr;
}

void TitleFile(std::uint32_t fileNumber, TitleFrom from, std::string_view title) {
  FileNode* node = NodeByNumber(fileNumber);
  if (node == nullptr || (from == TitleFrom::Entry && node->TitledByMenu)) return;
  node->Title.Assign(title);
  if (from == TitleFrom::Menu) node->TitledByMenu = true;
}

std::uint32_t FileAtOffset(std::int32_t offset) {
  const std::int64_t i = FindOffset(offset);
  return i < 0 ? NoFile : FileList[static_cast<std::size_t>(i)].FileNumber;
}

std::uint32_t FileContaining(std::int32_t offset) {
  if (!RangeIndexReady) {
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
  if (PieceStart.empty() || v < PieceStart.front() || v >= PieceStart.back()) return NoFile;
  const auto b = static_cast<std::size_t>(static_cast<std::uint64_t>(v - PieceStart.front()) >> BucketShift);
  const std::size_t lo = BucketFirst[b] == 0 ? 0 : BucketFirst[b] - 1;
  const std::int64_t* base = PieceStart.data() + lo;
  std::size_t n = BucketFirst[b + 1] - lo;
  while (n > 1) {
    const std::size_t half = n / 2;
    base = base[half] <= v ? base + half : base;
    n -= half;
  }
  const auto k = static_cast<std::size_t>(base - PieceStart.data());
  if (PieceOwner[k] == 0) return NoFile;
  return FileList[PieceOwner[k] - 1].FileNumber;
}

void NoteIndexedStruc(std::int32_t offset, std::uint16_t bodyLength, IndexedKind kind) {
  try {
    IndexedStrucs.push_back(IndexedStrucNote{offset, bodyLength, kind});
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

bool IndexedStruc(std::int32_t offset, std::uint16_t& bodyLength) {
  // The structures asked for mostly follow one another: a look at the next few first.
  for (std::size_t k = LastIndexed; k < IndexedStrucs.size() && k < LastIndexed + 4; ++k) {
    if (IndexedStrucs[k].Offset == offset) {
      LastIndexed = k;
      bodyLength = IndexedStrucs[k].BodyLength;
      return true;
    }
  }
  const auto it = std::lower_bound(IndexedStrucs.begin(), IndexedStrucs.end(), offset,
                                   [](const IndexedStrucNote& e, std::int32_t v) { return e.Offset < v; });
  if (it == IndexedStrucs.end() || it->Offset != offset) return false;
  LastIndexed = static_cast<std::size_t>(it - IndexedStrucs.begin());
  bodyLength = it->BodyLength;
  return true;
}

const std::vector<IndexedStrucNote>& IndexedStructures() { return IndexedStrucs; }

std::uint32_t ShownNumber(std::uint32_t fileNumber) {
  return fileNumber == NoFile ? NoFileShown : fileNumber;
}

void ReleaseFileNodes() {
  std::vector<FileNode>().swap(FileList);
  std::vector<std::pair<std::int32_t, std::uint32_t>>().swap(OffsetIndex);
  std::vector<std::int64_t>().swap(PieceStart);
  std::vector<std::uint32_t>().swap(PieceOwner);
  std::vector<std::uint32_t>().swap(BucketFirst);
  std::vector<IndexedStrucNote>().swap(IndexedStrucs);
  LastIndexed = 0;
  OffsetsAscending = true;
  Invalidate();
}

void ResetFileList() {
  ReleaseFileNodes();
  ShortCount = 0;
  LongCount = 0;
  FileCount = 0;
}

}  // namespace kivra
