// The loader on Linux: dlopen for loading, the ELF dynamic symbol table for the export list.
#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "qvhost/loader.h"

namespace qvhost::loader {

void* Open(const std::string& path, std::string& error) {
  // RTLD_NOW resolves undefined symbols during the load, so a library with a missing one fails
  // here with a message and not at a later call. RTLD_LOCAL keeps its symbols from satisfying
  // references in libraries loaded afterwards.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error =
        "cannot load plug-in library " + path + ": " + (why != nullptr ? why : "unknown reason");
  }
  return library;
}

void* Find(void* library, const char* name) { return dlsym(library, name); }

void Close(void* library) { dlclose(library); }

namespace {

template <typename T>
bool ReadAt(const std::vector<char>& file, uint64_t offset, T& out) {
  // The first test keeps the unsigned subtraction from wrapping. In a 100-byte file a 64-byte
  // record fits at offset 36; at 37 only 63 bytes remain and the read fails.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

}  // namespace

std::vector<std::string> ExportedNames(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Elf64_Ehdr header{};
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    error = "not a 64-bit ELF library: " + path;
    return {};
  }
  std::vector<std::string> names;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols{};
    if (!ReadAt(file, header.e_shoff + uint64_t{i} * header.e_shentsize, symbols)) break;
    if (symbols.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr strings{};
    // For a dynamic symbol table, sh_link is the section index of the string table that holds its
    // names.
    if (!ReadAt(file, header.e_shoff + uint64_t{symbols.sh_link} * header.e_shentsize, strings))
      break;
    // With the whole string table inside the file, a name only has to be checked against sh_size
    // below.
    if (strings.sh_offset > file.size() || file.size() - strings.sh_offset < strings.sh_size) break;
    const uint64_t count = symbols.sh_entsize != 0 ? symbols.sh_size / symbols.sh_entsize : 0;
    // Entry 0 of an ELF symbol table is reserved: 240 bytes of 24-byte entries give a count of 10
    // and visit 1 to 9.
    for (uint64_t k = 1; k < count; ++k) {
      Elf64_Sym symbol{};
      if (!ReadAt(file, symbols.sh_offset + k * symbols.sh_entsize, symbol)) break;
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      // An undefined symbol is an import, and a local one cannot be found by dlsym.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (symbol.st_name >= strings.sh_size) continue;
      const char* name = file.data() + strings.sh_offset + symbol.st_name;
      names.emplace_back(name, strnlen(name, strings.sh_size - symbol.st_name));
    }
  }
  if (names.empty()) error = "no exported names in " + path;
  return names;
}

}  // namespace qvhost::loader
