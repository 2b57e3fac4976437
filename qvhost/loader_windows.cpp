// The loader on Windows: LoadLibrary for loading, the PE export directory for the export list.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <fstream>
#include <iterator>

#include "qvhost/loader.h"

namespace qvhost::loader {

// Takes a Windows path; under Wine the absolute Unix path a build writes in is accepted too.
void* Open(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) {
    // Read at once, because a later system call may overwrite the thread's last error.
    const DWORD code = GetLastError();
    error = "cannot load plug-in library " + path + ": Windows error " + std::to_string(code);
    // The system's own words for it ("Bad EXE format" for a file that is no 32-bit library).
    char text[256] = {};
    // No arguments are passed for placeholders, so IGNORE_INSERTS leaves them in the text as they
    // are. When the system has no text for the code, the message keeps just the number.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text, sizeof text, nullptr) > 0) {
      std::string words = text;
      // System messages end in a full stop and a line break, which would look wrong inside the
      // parentheses.
      while (!words.empty() && (words.back() == '\n' || words.back() == '\r' ||
                                words.back() == ' ' || words.back() == '.'))
        words.pop_back();
      // "%1 is not a valid Win32 application" thus becomes "this file is not a valid Win32
      // application".
      const size_t insert = words.find("%1");
      if (insert != std::string::npos) words.replace(insert, 2, "this file");
      if (!words.empty()) error += " (" + words + ")";
    }
  }
  return reinterpret_cast<void*>(library);
}

void* Find(void* library, const char* name) {
  // GetProcAddress hands back a generic function pointer; the caller casts it to the export's type.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void Close(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

namespace {

template <typename T>
bool ReadAt(const std::vector<char>& file, uint64_t offset, T& out) {
  // Comparing the offset first keeps the unsigned subtraction from wrapping when the offset lies
  // past the end of the file.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

// The file offset of a relative virtual address, through the section that holds it.
bool FileOffset(const std::vector<char>& file, uint64_t sections, unsigned count, uint32_t rva,
                uint64_t& offset) {
  for (unsigned i = 0; i < count; ++i) {
    IMAGE_SECTION_HEADER section{};
    if (!ReadAt(file, sections + uint64_t{i} * sizeof(section), section)) return false;
    // The two sizes can differ, since raw data is padded to the file alignment and a section may
    // be larger in memory than on disk. Taking the larger accepts an address in either, so the
    // resulting offset can lie past the end of the file and callers must still check it.
    const uint32_t size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
    // The lower bound is tested first so that the subtraction cannot wrap. For a section at
    // address 0x1000 with raw data at 0x400, address 0x1010 becomes offset 0x410.
    if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size) {
      offset = uint64_t{section.PointerToRawData} + (rva - section.VirtualAddress);
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> ExportedNames(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  IMAGE_DOS_HEADER dos{};
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  IMAGE_OPTIONAL_HEADER32 optional{};
  // Each read depends on the one before it, so the order matters. A negative e_lfanew is refused
  // before the cast would turn it into a huge offset, and the optional header's magic confirms
  // that the 32-bit layout applies.
  if (!ReadAt(file, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
      !ReadAt(file, uint64_t(dos.e_lfanew), signature) || signature != IMAGE_NT_SIGNATURE ||
      !ReadAt(file, uint64_t(dos.e_lfanew) + sizeof(signature), header) ||
      !ReadAt(file, uint64_t(dos.e_lfanew) + sizeof(signature) + sizeof(header), optional) ||
      optional.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    error = "not a 32-bit Windows library: " + path;
    return {};
  }
  // The section table follows the optional header, whose length is taken from the file header
  // because it need not equal the size of the structure.
  const uint64_t sections =
      uint64_t(dos.e_lfanew) + sizeof(signature) + sizeof(header) + header.SizeOfOptionalHeader;
  const IMAGE_DATA_DIRECTORY& exports = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  uint64_t directoryOffset = 0;
  IMAGE_EXPORT_DIRECTORY directory{};
  uint64_t namesOffset = 0;
  // The directory entry counts only if the header declares enough entries to include it. Its
  // address and that of the name array are relative to the loaded image, so both go through the
  // section table.
  if (optional.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_EXPORT && exports.Size != 0 &&
      FileOffset(file, sections, header.NumberOfSections, exports.VirtualAddress,
                 directoryOffset) &&
      ReadAt(file, directoryOffset, directory) &&
      FileOffset(file, sections, header.NumberOfSections, directory.AddressOfNames, namesOffset)) {
    // The name array holds 32-bit relative addresses, one per name. The first one that cannot be
    // followed ends the walk, and the names found before it are kept.
    for (DWORD k = 0; k < directory.NumberOfNames; ++k) {
      DWORD nameRva = 0;
      uint64_t nameOffset = 0;
      if (!ReadAt(file, namesOffset + uint64_t{k} * sizeof(nameRva), nameRva) ||
          !FileOffset(file, sections, header.NumberOfSections, nameRva, nameOffset) ||
          nameOffset >= file.size()) {
        break;
      }
      // The offset was checked against the file size above, so the length limit here is at least
      // one byte and a name without a terminator stops at the end of the file.
      const char* name = file.data() + nameOffset;
      names.emplace_back(name, strnlen(name, file.size() - nameOffset));
    }
  }
  if (names.empty()) error = "no exported names in " + path;
  return names;
}

}  // namespace qvhost::loader
