/*
 * Finds out whether the libraries a program names can be found, by reading files only. The
 * program's ELF dynamic section gives the library names and its own search folders. To these are
 * added the folders from the environment, the loader configuration and a fixed list, and each
 * library is then looked for in all of them. Only the program's own list is checked, not what
 * those libraries need in turn.
 */
#include "backends/html-renderer/shared_libraries.h"

#include <elf.h>
#include <glob.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <vector>

namespace talvorin::backends {

namespace {

namespace fs = std::filesystem;

// needed keeps the order of the file, which decides the library reported first. run_paths holds
// single folders, already split at colons, with $ORIGIN not yet replaced.
struct DynamicFacts {
  std::vector<std::string> needed;
  std::vector<std::string> run_paths;
};

// Empty parts are dropped: "a::b" gives a and b, and an empty text gives nothing.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Reads parts of a file by offset: a browser binary is far too big to read whole.
class FileReader {
 public:
  explicit FileReader(const std::string& path) : in_(path, std::ios::binary) {}

  // Copies raw bytes over out, so T has to be a plain structure laid out as in the file. False
  // means the file ended too early or could not be opened.
  template <class T>
  bool read(std::uint64_t offset, T& out) {
    return read_bytes(offset, reinterpret_cast<char*>(&out), sizeof(T));
  }
  std::string read_string(std::uint64_t offset, std::uint64_t size) {
    std::string text(size, '\0');
    if (size > (64u << 20) || !read_bytes(offset, text.data(), size)) return {};
    return text;
  }

 private:
  bool read_bytes(std::uint64_t offset, char* out, std::size_t size) {
    // A read past the end leaves the stream failed, and without this every later seek and read
    // would fail too.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(out, static_cast<std::streamsize>(size));
    return in_.gcount() == static_cast<std::streamsize>(size);
  }
  std::ifstream in_;
};

// DT_NEEDED, DT_RUNPATH and DT_RPATH of a 64-bit ELF file, read from its sections.
std::optional<DynamicFacts> read_dynamic(const std::string& path) {
  FileReader file(path);
  Elf64_Ehdr header{};
  if (!file.read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return std::nullopt;
  // Steps by the entry size the file states. The bound also covers sh_link below, an index taken
  // from the file itself.
  auto section = [&](std::size_t index, Elf64_Shdr& out) {
    return index < header.e_shnum && file.read(header.e_shoff + index * header.e_shentsize, out);
  };
  DynamicFacts facts;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr dynamic{}, strings{};
    // sh_link of a dynamic section is the index of the string table its names lie in.
    if (!section(i, dynamic) || dynamic.sh_type != SHT_DYNAMIC || !section(dynamic.sh_link, strings)) continue;
    const std::string table = file.read_string(strings.sh_offset, strings.sh_size);
    // Entries hold offsets into the table, not text; the name runs from there to the next null.
    auto text_at = [&](Elf64_Xword offset) -> std::string {
      return offset < table.size() ? std::string(table.c_str() + offset) : std::string();
    };
    for (std::uint64_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      // DT_NULL ends the list, even when the section has room for more entries.
      if (!file.read(at, entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED) facts.needed.push_back(text_at(entry.d_un.d_val));
      if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH)
        for (const auto& dir : split(text_at(entry.d_un.d_val), ':')) facts.run_paths.push_back(dir);
    }
  }
  return facts;
}

// Appends the folders to dirs in reading order, going into an included file at the point of its
// include line. A file that cannot be opened adds nothing.
void add_configured_dirs(const std::string& file, std::vector<std::string>& dirs, int depth) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Without a # find gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find('#'));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line = line.substr(start);
    // As the loader reads it: "include" and a blank start an include line; any other
    // line, "include" alone too, names a folder.
    if (line.rfind("include", 0) == 0 && line.size() > 7 && std::isblank(static_cast<unsigned char>(line[7]))) {
      // Ends include cycles: a file that includes itself is read at depths 0 to 4, five times, and
      // its repeated folders do no harm to the search.
      if (depth >= 4) continue;
      glob_t found{};
      // Trailing blanks are gone by now, so something follows the blank at index 7 and the pattern
      // is never empty.
      std::string pattern = line.substr(line.find_first_not_of(" \t", 7));
      if (pattern.front() != '/') pattern = fs::path(file).parent_path() / pattern;
      if (::glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (std::size_t i = 0; i < found.gl_pathc; ++i) add_configured_dirs(found.gl_pathv[i], dirs, depth + 1);
      ::globfree(&found);
    } else {
      dirs.push_back(line);
    }
  }
}

// The order of the folders does not change the outcome, since the caller asks only whether one of
// them holds the library.
std::vector<std::string> search_dirs(const std::string& program, const DynamicFacts& facts) {
  std::vector<std::string> dirs;
  const std::string origin = fs::path(program).parent_path().string();
  for (std::string dir : facts.run_paths) {
    // $ORIGIN stands for the program's own folder: for /opt/app/program, $ORIGIN/lib becomes
    // /opt/app/lib. The 7 is the length of the word.
    for (std::size_t at; (at = dir.find("$ORIGIN")) != std::string::npos;) dir.replace(at, 7, origin);
    dirs.push_back(dir);
  }
  if (const char* env = std::getenv("LD_LIBRARY_PATH"))
    for (const auto& dir : split(env, ':')) dirs.push_back(dir);
  const std::vector<std::string> configured = configured_library_dirs("/etc/ld.so.conf");
  dirs.insert(dirs.end(), configured.begin(), configured.end());
  for (const char* dir : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib",
                          "/usr/lib"})
    dirs.push_back(dir);
  return dirs;
}

}  // namespace

std::vector<std::string> configured_library_dirs(const std::string& conf_file) {
  std::vector<std::string> dirs;
  add_configured_dirs(conf_file, dirs, 0);
  return dirs;
}

std::optional<std::string> missing_shared_library(const std::string& program) {
  const auto facts = read_dynamic(program);
  if (!facts) return std::nullopt;
  const std::vector<std::string> dirs = search_dirs(program, *facts);
  for (const std::string& library : facts->needed) {
    // A name with a slash is a path in itself and is tried as it stands before the folders are.
    bool found = library.find('/') != std::string::npos && ::access(library.c_str(), R_OK) == 0;
    for (std::size_t i = 0; !found && i < dirs.size(); ++i)
      found = ::access((dirs[i] + "/" + library).c_str(), R_OK) == 0;
    if (!found) return library;
  }
  return std::nullopt;
}

}  // namespace talvorin::backends
