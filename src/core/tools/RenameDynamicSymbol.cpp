// Build tool: renames one dynamic symbol of a shared library in place.
//
// The module must export its shutdown query as "_shellQueryShutdown@0". Every ELF linker reads
// an '@' in a symbol name as a version separator, so no compiler or linker spelling produces
// that name. The module is linked with a placeholder of the same length instead
// ("_shellQueryShutdown_0") and this tool rewrites the name in the dynamic string table and
// moves the symbol to its new chain of the SysV hash table. The library must be linked with
// --hash-style=sysv: a GNU hash table orders the symbols by hash, which a rename cannot keep.
//
// Usage: vor_rename_dynsym LIBRARY OLD_NAME NEW_NAME   (names of equal length)
#include <elf.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t ElfHash(const char* name) {
  std::uint32_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    h = (h << 4) + *p;
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h ^= g >> 24;
    }
    h &= ~g;
  }
  return h;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vor_rename_dynsym: %s\n", message.c_str());
  return 1;
}

template <typename T>
bool ReadAt(const std::vector<char>& file, std::uint64_t offset, T& out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) {
    return false;
  }
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

template <typename T>
void WriteAt(std::vector<char>& file, std::uint64_t offset, const T& value) {
  std::memcpy(file.data() + offset, &value, sizeof(T));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    return Fail("usage: vor_rename_dynsym LIBRARY OLD_NAME NEW_NAME");
  }
  const std::string path = argv[1];
  const std::string oldName = argv[2];
  const std::string newName = argv[3];
  if (oldName.size() != newName.size() || oldName.empty()) {
    return Fail("the names must be non-empty and of equal length");
  }

  std::vector<char> file;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      return Fail("cannot open " + path);
    }
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  Elf64_Ehdr header;
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return Fail(path + " is not a little-endian 64-bit ELF file");
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!ReadAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) {
      return Fail("truncated section table");
    }
  }
  const Elf64_Shdr* dynsym = nullptr;
  const Elf64_Shdr* hash = nullptr;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type == SHT_DYNSYM) {
      dynsym = &section;
    } else if (section.sh_type == SHT_HASH) {
      hash = &section;
    } else if (section.sh_type == SHT_GNU_HASH) {
      return Fail("the library has a GNU hash table; link it with -Wl,--hash-style=sysv");
    }
  }
  if (dynsym == nullptr || hash == nullptr || dynsym->sh_link >= sections.size()) {
    return Fail("the library has no dynamic symbol table with a SysV hash table");
  }
  const Elf64_Shdr& dynstr = sections[dynsym->sh_link];
  if (dynstr.sh_offset > file.size() || file.size() - dynstr.sh_offset < dynstr.sh_size ||
      dynsym->sh_offset > file.size() || file.size() - dynsym->sh_offset < dynsym->sh_size) {
    return Fail("truncated dynamic tables");
  }

  const std::size_t symbolCount = dynsym->sh_size / sizeof(Elf64_Sym);
  std::size_t target = 0;
  Elf64_Word targetName = 0;
  for (std::size_t i = 1; i < symbolCount; ++i) {
    Elf64_Sym symbol;
    ReadAt(file, dynsym->sh_offset + i * sizeof(Elf64_Sym), symbol);
    if (symbol.st_name >= dynstr.sh_size) {
      continue;
    }
    const char* name = file.data() + dynstr.sh_offset + symbol.st_name;
    const std::size_t room = dynstr.sh_size - symbol.st_name;
    if (strnlen(name, room) == oldName.size() && std::memcmp(name, oldName.data(), oldName.size()) == 0) {
      target = i;
      targetName = symbol.st_name;
    }
    if (strnlen(name, room) == newName.size() && std::memcmp(name, newName.data(), newName.size()) == 0) {
      return Fail("the library already exports " + newName);
    }
  }
  if (target == 0) {
    return Fail("no dynamic symbol named " + oldName);
  }
  // The linker may let another name share the bytes of this one (tail merging); renaming them
  // would rename that symbol too.
  for (std::size_t i = 1; i < symbolCount; ++i) {
    Elf64_Sym symbol;
    ReadAt(file, dynsym->sh_offset + i * sizeof(Elf64_Sym), symbol);
    if (i != target && symbol.st_name > targetName && symbol.st_name <= targetName + oldName.size()) {
      return Fail("another symbol shares the name's bytes");
    }
  }

  std::uint32_t bucketCount = 0;
  std::uint32_t chainCount = 0;
  if (!ReadAt(file, hash->sh_offset, bucketCount) || !ReadAt(file, hash->sh_offset + 4, chainCount) ||
      bucketCount == 0 || chainCount != symbolCount ||
      hash->sh_size < 8 + 4ull * (static_cast<std::uint64_t>(bucketCount) + chainCount)) {
    return Fail("malformed hash table");
  }
  const std::uint64_t buckets = hash->sh_offset + 8;
  const std::uint64_t chains = buckets + 4ull * bucketCount;
  auto bucketAt = [&](std::uint32_t b) { std::uint32_t v = 0; ReadAt(file, buckets + 4ull * b, v); return v; };
  auto chainAt = [&](std::uint32_t s) { std::uint32_t v = 0; ReadAt(file, chains + 4ull * s, v); return v; };

  const auto symbolIndex = static_cast<std::uint32_t>(target);
  const std::uint32_t oldBucket = ElfHash(oldName.c_str()) % bucketCount;
  if (bucketAt(oldBucket) == symbolIndex) {
    WriteAt(file, buckets + 4ull * oldBucket, chainAt(symbolIndex));
  } else {
    std::uint32_t at = bucketAt(oldBucket);
    std::size_t steps = 0;
    while (at != 0 && chainAt(at) != symbolIndex) {
      at = chainAt(at);
      if (++steps > symbolCount) {
        return Fail("hash chain loops");
      }
    }
    if (at == 0) {
      return Fail("the symbol is not in its hash chain");
    }
    WriteAt(file, chains + 4ull * at, chainAt(symbolIndex));
  }
  const std::uint32_t newBucket = ElfHash(newName.c_str()) % bucketCount;
  WriteAt(file, chains + 4ull * symbolIndex, bucketAt(newBucket));
  WriteAt(file, buckets + 4ull * newBucket, symbolIndex);
  std::memcpy(file.data() + dynstr.sh_offset + targetName, newName.data(), newName.size());

  const std::string temporary = path + ".renaming";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    if (!out) {
      std::remove(temporary.c_str());
      return Fail("cannot write " + temporary);
    }
  }
  // Keep the library's permissions: the replacement is a new file.
  struct stat original {};
  if (::stat(path.c_str(), &original) == 0) {
    ::chmod(temporary.c_str(), original.st_mode & 07777);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Fail("cannot replace " + path);
  }
  return 0;
}
