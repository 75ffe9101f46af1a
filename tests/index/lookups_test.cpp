// FileAtOffset and FileContaining answer as a plain walk over the index's files from its first node
// would, the first node in discovery order winning, over many random lists and queries.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "index/guide_index.h"

namespace kivra {
namespace {

// The walk from the first node.
std::uint32_t WalkAtOffset(const std::vector<FileNode>& list, std::int32_t off) {
  for (const FileNode& n : list) {
    if (n.Offset == off) return n.FileNumber;
  }
  return NoFile;
}

std::uint32_t WalkContaining(const std::vector<FileNode>& list, std::int32_t off) {
  for (const FileNode& n : list) {
    if (n.FirstLong <= off && n.LastLong >= off) return n.FileNumber;
  }
  return NoFile;
}

// The model of attaching a long structure: the first node with that offset widens its range.
bool ModelAttach(std::vector<FileNode>& list, std::int32_t parent, std::int32_t off) {
  for (FileNode& n : list) {
    if (n.Offset != parent) continue;
    if (n.FirstLong == -1) {
      n.FirstLong = off;
      n.LastLong = off;
    } else {
      if (off < n.FirstLong) n.FirstLong = off;
      if (off > n.LastLong) n.LastLong = off;
    }
    return true;
  }
  return false;
}

const std::int32_t kEdges[] = {INT32_MIN, INT32_MIN + 1, -2, -1, 0, 1, 378, 379, INT32_MAX - 1, INT32_MAX};

class IndexLookups : public ::testing::Test {
 protected:
  // An index of its own again, empty.
  void Fresh() { index = GuideIndex{}; }

  // An offset: mostly from a small pool so that offsets and ranges meet, sometimes an edge,
  // sometimes anything.
  std::int32_t Value() {
    const unsigned pick = Uniform(0, 9);
    if (pick < 6) return static_cast<std::int32_t>(Uniform(0, 40)) - 5;
    if (pick < 8) return kEdges[Uniform(0, static_cast<unsigned>(std::size(kEdges)) - 1)];
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rng()));
  }

  unsigned Uniform(unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); }

  // A node with any offset and any range: none, one offset, an ordered pair, and now and then
  // a reversed pair that no offset lies in.
  FileNode AnyNode(std::uint32_t number) {
    FileNode n;
    n.Id = static_cast<std::uint16_t>(Uniform(0, 1));
    n.Offset = Value();
    n.Parent = Value();
    n.FileNumber = number;
    const unsigned kind = Uniform(0, 9);
    if (kind < 3) return n;  // -1..-1
    std::int32_t a = Value(), c = Value();
    if (kind < 5) c = a;
    if (kind < 9 && a > c) std::swap(a, c);
    n.FirstLong = a;
    n.LastLong = c;
    return n;
  }

  // Every answer of both lookups equals the walk, at the edges, at and around every offset
  // and range bound in the list, and at random places.
  void CheckAll(const std::vector<FileNode>& model) {
    ASSERT_EQ(index.Files().size(), model.size());
    for (std::size_t k = 0; k < model.size(); ++k) {
      ASSERT_EQ(index.Files()[k].Offset, model[k].Offset) << "node " << k;
      ASSERT_EQ(index.Files()[k].FirstLong, model[k].FirstLong) << "node " << k;
      ASSERT_EQ(index.Files()[k].LastLong, model[k].LastLong) << "node " << k;
      ASSERT_EQ(index.Files()[k].FileNumber, model[k].FileNumber) << "node " << k;
    }
    std::vector<std::int64_t> queries(std::begin(kEdges), std::end(kEdges));
    for (const FileNode& n : model) {
      for (const std::int64_t v : {std::int64_t{n.Offset}, std::int64_t{n.FirstLong}, std::int64_t{n.LastLong}}) {
        queries.push_back(v - 1);
        queries.push_back(v);
        queries.push_back(v + 1);
      }
    }
    for (int i = 0; i < 20; ++i) queries.push_back(Value());
    for (const std::int64_t q : queries) {
      if (q < INT32_MIN || q > INT32_MAX) continue;
      const auto off = static_cast<std::int32_t>(q);
      ASSERT_EQ(index.FileAtOffset(off), WalkAtOffset(model, off)) << "index.FileAtOffset(" << off << ")";
      ASSERT_EQ(index.FileContaining(off), WalkContaining(model, off)) << "index.FileContaining(" << off << ")";
    }
  }

  std::mt19937 rng;
  GuideIndex index;
};

TEST_F(IndexLookups, EmptyListGivesNoFile) {
  for (const std::int32_t off : kEdges) {
    EXPECT_EQ(index.FileAtOffset(off), NoFile) << off;
    EXPECT_EQ(index.FileContaining(off), NoFile) << off;
  }
  EXPECT_FALSE(index.AttachLong(-1, 500));
  EXPECT_TRUE(index.Files().empty());
}

// Lists of arbitrary nodes: duplicate offsets, overlapping, single and reversed ranges, the
// ends of the offset range. Queries between appends, so that stale answers show.
TEST_F(IndexLookups, ArbitraryListsAgreeWithTheWalk) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    Fresh();
    std::vector<FileNode> model;
    const unsigned size = Uniform(1, 40);
    for (std::uint32_t k = 1; k <= size; ++k) {
      model.push_back(AnyNode(k));
      index.AppendFileNode(model.back());
      if (Uniform(0, 3) == 0) CheckAll(model);
      if (HasFatalFailure()) return;
    }
    CheckAll(model);
    if (HasFatalFailure()) return;
  }
}

// Lists as the index pass makes them: offsets ascending, short structures with no range and
// long structures that open a file with their own, each followed by long structures attached
// to some earlier node (or to none). Attaching and asking alternate.
TEST_F(IndexLookups, AttachedListsAgreeWithTheWalk) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    Fresh();
    std::vector<FileNode> model;
    // Start anywhere, near the lowest or the highest offsets too.
    std::int64_t off = seed % 3 == 0 ? INT32_MIN : seed % 3 == 1 ? 378 : INT32_MAX - 400;
    std::uint32_t number = 0;
    while (off <= INT32_MAX) {
      const auto at = static_cast<std::int32_t>(off);
      const unsigned what = Uniform(0, 9);
      if (what < 3 || model.empty()) {
        FileNode n;
        n.Id = what == 0 ? 1 : 0;
        n.Offset = at;
        n.Parent = what == 1 ? Value() : -1;
        if (n.Id == 1) n.FirstLong = n.LastLong = at;
        n.FileNumber = ++number;
        model.push_back(n);
        index.AppendFileNode(n);
      } else {
        // A parent: an earlier node, a node's range bound, or anything.
        std::int32_t parent = model[Uniform(0, static_cast<unsigned>(model.size() - 1))].Offset;
        if (what == 9) parent = Value();
        if (what == 8) parent = model.back().LastLong;
        const bool found = ModelAttach(model, parent, at);
        ASSERT_EQ(index.AttachLong(parent, at), found) << "parent " << parent << " at " << at;
      }
      if (Uniform(0, 4) == 0) CheckAll(model);
      if (HasFatalFailure()) return;
      if (model.size() >= 60 || Uniform(0, 80) == 0) break;
      off += Uniform(1, 30);
    }
    CheckAll(model);
    if (HasFatalFailure()) return;
  }
}

// Attaching to nodes with any offsets and ranges, duplicates included: the first node with
// the parent's offset takes the long structure, lower or higher than its range.
TEST_F(IndexLookups, AttachingToArbitraryListsAgreesWithTheWalk) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed + 1000);
    Fresh();
    std::vector<FileNode> model;
    const unsigned size = Uniform(1, 30);
    for (std::uint32_t k = 1; k <= size; ++k) {
      model.push_back(AnyNode(k));
      index.AppendFileNode(model.back());
    }
    for (unsigned i = 0; i < 30; ++i) {
      const std::int32_t parent = Uniform(0, 2) == 0 ? Value() : model[Uniform(0, size - 1)].Offset;
      const std::int32_t at = Value();
      const bool found = ModelAttach(model, parent, at);
      ASSERT_EQ(index.AttachLong(parent, at), found) << "parent " << parent << " at " << at;
      if (Uniform(0, 2) == 0) CheckAll(model);
      if (HasFatalFailure()) return;
    }
    CheckAll(model);
    if (HasFatalFailure()) return;
  }
}

// A long list: many ranges nested in and overlapping each other.
TEST_F(IndexLookups, LongListAgreesWithTheWalk) {
  rng.seed(77);
  std::vector<FileNode> model;
  for (std::uint32_t k = 1; k <= 3000; ++k) {
    FileNode n;
    n.Offset = static_cast<std::int32_t>(Uniform(0, 20000));
    n.FileNumber = k;
    if (Uniform(0, 3) != 0) {
      const auto a = static_cast<std::int32_t>(Uniform(0, 20000));
      n.FirstLong = a;
      n.LastLong = a + static_cast<std::int32_t>(Uniform(0, 2000));
    }
    model.push_back(n);
    index.AppendFileNode(n);
  }
  for (std::int32_t off = -3; off <= 22003; off += 7) {
    ASSERT_EQ(index.FileAtOffset(off), WalkAtOffset(model, off)) << off;
    ASSERT_EQ(index.FileContaining(off), WalkContaining(model, off)) << off;
  }
}

// NoFile belongs to no node: with 1,000 files the 999th is found like any other, and a miss is
// still told apart from it.
TEST_F(IndexLookups, The999thFileIsAnOrdinaryFile) {
  for (std::uint32_t k = 1; k <= 1000; ++k) {
    FileNode n;
    n.Offset = static_cast<std::int32_t>(1000 + 10 * k);
    n.FirstLong = n.LastLong = n.Offset + 5;
    n.FileNumber = k;
    index.AppendFileNode(n);
  }
  EXPECT_EQ(index.FileAtOffset(1000 + 10 * 999), 999u);
  EXPECT_EQ(index.FileContaining(1000 + 10 * 999 + 5), 999u);
  EXPECT_EQ(index.FileAtOffset(1001), NoFile);
  EXPECT_EQ(index.FileContaining(1001), NoFile);
  EXPECT_NE(NoFile, 999u);
}

}  // namespace
}  // namespace kivra
