// Every reference of a working storage with the size the storage contract gives it for a
// shape, written out independently of the build code, for tests that check what was built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/working_storage.h"
#include "support/test_allocator.h"

namespace storage_test {

enum Group { Microphone, History, Pair, Block, Lag };

struct Item {
  Group group;
  std::string name;
  const void* ref;
  int64_t bytes;            // -1: a transform set-up, whose size is the set-up's own business
  bool references = false;  // an array of references to further arrays
};

std::vector<Item> ItemsOf(const WorkingStorage& s, const StorageShape& shape);

// Every present item is a live block of its size (an empty string), else the first mismatch.
std::string PresentItemsMismatch(const WorkingStorage& s, const StorageShape& shape,
                                 const test_support::TestAllocator& registry);
// Every item present and a live block of its size (an empty string), else the first mismatch.
std::string CompleteStorageMismatch(const WorkingStorage& s, const StorageShape& shape,
                                    const test_support::TestAllocator& registry);

}  // namespace storage_test
