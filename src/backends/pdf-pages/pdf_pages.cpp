// pdf-pages on qpdf.
#include "backends/api/pdf_pages.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "backends/api/backend.h"

namespace talvorin::backends {

namespace {

int normalised(int degrees) { return ((degrees % 360) + 360) % 360; }

// Streams pass through as stored: nothing is decoded or compressed again, which keeps
// splitting and merging as fast as copying. The version is the highest of the sources.
// The file is opened without truncating it: ext4 flushes a file cut to nothing as it
// is closed, which made writing a thousand small page files several times slower.
void write_as_stored(QPDF& pdf, const std::string& path, const std::string& version) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  struct stat before {};
  std::FILE* file = fd < 0 || ::fstat(fd, &before) != 0 ? nullptr : ::fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(path + ": " + std::strerror(error));
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  QPDFWriter writer(pdf);
  writer.setOutputFile(path.c_str(), file, false);
  writer.setStreamDataMode(qpdf_s_preserve);
  writer.setMinimumPDFVersion(version);
  writer.write();
  const long written = std::ftell(file);
  bool ok = std::fflush(file) == 0 && written >= 0;
  if (ok && written < before.st_size) ok = ::ftruncate(fd, written) == 0;  // what was there before
  const int error = errno;
  ok = std::fclose(closer.release()) == 0 && ok;
  if (!ok) throw std::runtime_error(path + ": " + std::strerror(error ? error : errno));
}

void open_quietly(QPDF& pdf, const std::string& path) {
  pdf.setSuppressWarnings(true);
  pdf.processFile(path.c_str());
}

class QpdfDocument final : public PdfDocument {
 public:
  QpdfDocument() { pdf_.emptyPDF(); }
  explicit QpdfDocument(const std::string& path) {
    open_quietly(pdf_, path);
    // Media boxes and rotations inherited from the page tree move onto the pages, so
    // a copied page keeps them; reading every page up front also turns damage in
    // the page tree into an error now.
    QPDFPageDocumentHelper helper(pdf_);
    helper.pushInheritedAttributesToPage();
    pages_ = helper.getAllPages();
  }

  int page_count() const override { return static_cast<int>(pages().size()); }

  PageSize media_box(int index) const override {
    QPDFObjectHandle::Rectangle box = page(index).getMediaBox(true).getArrayAsRectangle();
    return {box.urx - box.llx, box.ury - box.lly};
  }

  int rotation(int index) const override {
    QPDFObjectHandle rotate = page(index).getAttribute("/Rotate", false);
    return normalised(rotate.isInteger() ? rotate.getIntValueAsInt() : 0);
  }

  void set_rotation(int index, int degrees) override {
    page(index).getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalised(degrees)));
  }

  void append_pages(const PdfDocument& source, int first, int count) override {
    const auto& src = static_cast<const QpdfDocument&>(source);
    const auto& src_pages = src.pages();
    int end = count < 0 ? static_cast<int>(src_pages.size()) : first + count;
    if (first < 0 || end > static_cast<int>(src_pages.size()) || first > end)
      throw std::runtime_error("page range out of bounds");
    QPDFPageDocumentHelper helper(pdf_);
    for (int i = first; i < end; ++i) helper.addPage(src_pages[i], false);  // copies the foreign page
    // Only the new pages join the list: rebuilding it made copying page by page quadratic.
    const std::vector<QPDFObjectHandle>& all = pdf_.getAllPages();
    for (std::size_t i = pages_.size(); i < all.size(); ++i) pages_.emplace_back(all[i]);
  }

  std::map<std::string, std::string> info() const override {
    std::map<std::string, std::string> out;
    QPDFObjectHandle dict = const_cast<QPDF&>(pdf_).getTrailer().getKey("/Info");
    if (!dict.isDictionary()) return out;
    for (const auto& key : dict.getKeys()) {
      QPDFObjectHandle value = dict.getKey(key);
      if (value.isString()) out[key] = value.getUTF8Value();
    }
    return out;
  }

  void copy_info_from(const PdfDocument& source) override {
    const auto& src = static_cast<const QpdfDocument&>(source);
    QPDFObjectHandle dict = const_cast<QPDF&>(src.pdf_).getTrailer().getKey("/Info");
    if (!dict.isDictionary()) return;
    QPDFObjectHandle own = info_dict();
    for (const auto& key : dict.getKeys()) {
      QPDFObjectHandle value = dict.getKey(key);
      if (value.isIndirect())
        own.replaceKey(key, pdf_.copyForeignObject(value));
      else if (value.isScalar())  // a direct value holds no references: its text is the copy
        own.replaceKey(key, QPDFObjectHandle::parse(value.unparse()));
    }
  }

  void set_info(const std::string& key, const std::string& value) override {
    info_dict().replaceKey(key, QPDFObjectHandle::newUnicodeString(value));
  }

  void write(const std::string& path) override {
    QPDFWriter writer(pdf_, path.c_str());
    writer.write();
  }

  void write_page(int index, const std::string& path) const override {
    QPDF single;
    single.emptyPDF();
    QPDFPageDocumentHelper(single).addPage(page(index), false);  // copies the page and what it uses
    write_as_stored(single, path, const_cast<QPDF&>(pdf_).getPDFVersion());
  }

 private:
  // Pages of a new document change as pages are appended; of an opened one, never.
  const std::vector<QPDFPageObjectHelper>& pages() const { return pages_; }

  QPDFPageObjectHelper page(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) throw std::runtime_error("no such page");
    return pages_[index];
  }

  QPDFObjectHandle info_dict() {
    QPDFObjectHandle trailer = pdf_.getTrailer();
    QPDFObjectHandle dict = trailer.getKey("/Info");
    if (!dict.isDictionary()) {
      dict = pdf_.makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", dict);
    }
    return dict;
  }

  QPDF pdf_;
  std::vector<QPDFPageObjectHelper> pages_;
};

// The byte offset that the file's last "startxref" names, or -1.
long long last_startxref(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const long long size = in.tellg();
  const long long tail = std::min<long long>(size, 1024);
  std::string text(static_cast<std::size_t>(tail), '\0');
  in.seekg(size - tail);
  in.read(text.data(), tail);
  const std::size_t at = text.rfind("startxref");
  if (at == std::string::npos) return -1;
  try {
    return std::stoll(text.substr(at + 9));
  } catch (const std::exception&) {
    return -1;
  }
}

// Appends text to the file, or leaves the file as it was.
bool append_to_file(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!ok) (void)::ftruncate(fd, st.st_size);
  return ::close(fd) == 0 && ok;
}

class QpdfPages final : public PdfPages {
 public:
  std::unique_ptr<PdfDocument> open(const std::string& path) override {
    return std::make_unique<QpdfDocument>(path);
  }
  std::unique_ptr<PdfDocument> create() override { return std::make_unique<QpdfDocument>(); }

  void merge(const std::vector<std::string>& sources, const std::string& path) override {
    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper pages(merged);
    std::vector<std::unique_ptr<QPDF>> inputs;  // open until written: their streams are read then
    std::string version = merged.getPDFVersion();
    for (const std::string& source : sources) {
      QPDF& input = *inputs.emplace_back(std::make_unique<QPDF>());
      open_quietly(input, source);
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(input).getAllPages()) pages.addPage(page, false);
      version = std::max(version, input.getPDFVersion());
    }
    write_as_stored(merged, path, version);
  }

  bool update_info_in_place(const std::string& path, const std::map<std::string, std::string>& fields) override {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle root = pdf.getRoot();
    // A cross-reference stream, a repaired table or encryption each need a full re-write.
    if (pdf.anyWarnings() || pdf.isEncrypted() || trailer.hasKey("/XRefStm") ||
        trailer.getKey("/Type").isNameAndEquals("/XRef") || !trailer.getKey("/Size").isInteger() ||
        !root.getKey("/Pages").isIndirect())
      return false;
    const long long previous_xref = last_startxref(path);
    if (previous_xref < 0) return false;

    // The new objects: the information and, when the catalog holds more than its
    // pages, a catalog of just the pages, so that the document keeps only those two.
    std::vector<std::string> objects;
    std::string info = "<<";
    QPDFObjectHandle old_info = trailer.getKey("/Info");
    std::map<std::string, std::string> values;  // key -> value in PDF syntax
    if (old_info.isDictionary())
      for (const auto& key : old_info.getKeys()) values[key] = old_info.getKey(key).unparse();
    for (const auto& [key, value] : fields) values[key] = QPDFObjectHandle::newUnicodeString(value).unparse();
    for (const auto& [key, value] : values) info += " " + QPDFObjectHandle::newName(key).unparse() + " " + value;
    objects.push_back(info + " >>");
    const auto keys = root.getKeys();
    const bool bare = std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "/Type" || k == "/Pages"; });
    if (!bare) objects.push_back("<< /Type /Catalog /Pages " + root.getKey("/Pages").unparse() + " >>");

    const long long first = trailer.getKey("/Size").getIntValue();
    const long long file_size = static_cast<long long>(std::filesystem::file_size(path));
    std::string update = "\n";
    std::string entries;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", file_size + static_cast<long long>(update.size()));
      entries += entry;
      update += std::to_string(first + static_cast<long long>(i)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const long long xref = file_size + static_cast<long long>(update.size());
    const long long size = first + static_cast<long long>(objects.size());
    const std::string catalog = bare ? root.unparse() : std::to_string(first + 1) + " 0 R";
    update += "xref\n" + std::to_string(first) + " " + std::to_string(objects.size()) + "\n" + entries +
              "trailer\n<< /Size " + std::to_string(size) + " /Root " + catalog + " /Info " + std::to_string(first) +
              " 0 R /Prev " + std::to_string(previous_xref);
    if (trailer.hasKey("/ID")) update += " /ID " + trailer.getKey("/ID").unparse();
    update += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return append_to_file(path, update);
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::PdfPages, new talvorin::backends::QpdfPages())
