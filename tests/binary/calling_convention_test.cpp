// The calling conventions of the 32-bit DLL, checked at the machine level: a host built by
// another compiler calls the table entries as member functions (object in ECX, arguments
// pushed right to left, the callee pops them) and the exports with the C convention (the
// caller pops). Each call here is made by hand, so that the check does not rest on the
// compiler agreeing with itself.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../conformance/plugin_path.h"
#include "qvhost/loader.h"

namespace {

struct RawResult {
  uint32_t value;     // EAX after the call
  uint32_t unpopped;  // bytes of arguments still on the stack after the call returned
};

// Pushes args (last first), sets ECX to self, calls entry and measures how much of the
// argument area the callee left on the stack; restores the stack either way.
RawResult CallRaw(const void* entry, void* self, const std::vector<uint32_t>& args) {
  uint32_t value = 0;
  uint32_t unpopped = static_cast<uint32_t>(args.size());
  const uint32_t* first = args.data();
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "testl %%edx, %%edx\n\t"
      "jz 2f\n"
      "1:\n\t"
      "pushl -4(%%edi,%%edx,4)\n\t"
      "decl %%edx\n\t"
      "jnz 1b\n"
      "2:\n\t"
      "call *%%eax\n\t"
      "movl %%esi, %%edx\n\t"
      "subl %%esp, %%edx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(value), "+d"(unpopped), "+c"(self)
      : "0"(entry), "D"(first)
      : "esi", "memory", "cc");
  return {value, unpopped};
}

uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The entry at a 1-based position of the object's current table.
const void* TableEntry(const void* effect, int position) {
  const void* const* table = *static_cast<const void* const* const*>(effect);
  return table[position - 1];
}

class CallingConvention : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library_ = qvhost::loader::Open(PluginPath(), error);
    ASSERT_NE(library_, nullptr) << error;
    instance_ = Plugin().Create();
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override {
    instance_.reset();
    if (library_ != nullptr) qvhost::loader::Close(library_);
  }
  const void* Export(const char* name) const { return qvhost::loader::Find(library_, name); }
  void* effect() { return instance_->effect(); }

  void* library_ = nullptr;
  std::unique_ptr<qvhost::Instance> instance_;
};

TEST_F(CallingConvention, TableEntriesTakeTheObjectInEcxAndPopTheirArguments) {
  char name[12];
  std::memset(name, '#', sizeof name);
  char pinName[qvhost::kLabelBytes];
  std::memset(pinName, '#', sizeof pinName);
  struct Case {
    const char* entry;
    int position;
    std::vector<uint32_t> args;
    std::optional<uint32_t> expected;  // the base result or the plug-in's; none for void entries
  };
  const Case cases[] = {
      {"GetName", 2, {Word(name)}, std::nullopt},
      {"GetPinName (DOA pin)", 6, {4, 1, Word(pinName)}, 1},
      {"HookD", 16, {1, 2, 3, 4, 5, 6, 7}, 1},
      {"HookE", 17, {1, 2}, 1},
      {"HookJ", 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0},
      {"HookK", 25, {1, 2, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    const RawResult result = CallRaw(TableEntry(effect(), c.position), effect(), c.args);
    EXPECT_EQ(result.unpopped, 0u) << c.entry << " left its arguments on the stack";
    if (c.expected) {
      EXPECT_EQ(result.value, *c.expected) << c.entry;
    }
  }
  EXPECT_EQ(std::string(name, sizeof name), std::string("Bearingscan\0", 12));
  // The DOA pin's name carries the frames per buffer, read from the object ECX pointed to.
  EXPECT_STREQ(pinName, "DOA (4 sources X 4 frames)");
}

TEST_F(CallingConvention, DestroyReturnsTheObjectItWasCalledOn) {
  void* self = effect();
  const RawResult result = CallRaw(TableEntry(self, 1), self, {0});
  EXPECT_EQ(result.unpopped, 0u);
  EXPECT_EQ(result.value, Word(self));
  // Without bit 0 the object stays allocated under the base table; the instance unloads it.
}

TEST_F(CallingConvention, ExportsLeaveTheirArgumentsToTheCaller) {
  char name[12] = {};
  int32_t value = 0;
  const RawResult props = CallRaw(Export("QVKARBDefProps"), nullptr, {Word(name), Word(&value), 0});
  EXPECT_EQ(props.unpopped, 12u);
  EXPECT_STREQ(name, "Bearingscan");
  EXPECT_EQ(value, 75);

  const RawResult unload = CallRaw(Export("UnLoadEffect"), nullptr, {0});
  EXPECT_EQ(unload.unpopped, 4u);
  EXPECT_EQ(unload.value, 1u);
}

}  // namespace
