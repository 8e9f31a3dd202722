// pdf-pages: read PDF files, copy their pages into new documents, rotate pages,
// read and set document information, write. Merging and splitting are page copies
// that pass every stream through as stored.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/geometry.h"

namespace talvorin::backends {

class PdfDocument {
 public:
  virtual ~PdfDocument() = default;

  virtual int page_count() const = 0;
  // Width and height of a page's media box; index counts from 0.
  virtual PageSize media_box(int index) const = 0;
  // The page's /Rotate, normalised to 0, 90, 180 or 270.
  virtual int rotation(int index) const = 0;
  virtual void set_rotation(int index, int degrees) = 0;

  // Appends count pages of source from first on (count < 0: to the end). The source
  // must come from the same back-end and stay open until this document is written.
  virtual void append_pages(const PdfDocument& source, int first = 0, int count = -1) = 0;

  // Document information: string fields by key with slash ("/Title" -> "a.pdf").
  virtual std::map<std::string, std::string> info() const = 0;
  // Takes over every field of source's information (typed values kept as they are).
  virtual void copy_info_from(const PdfDocument& source) = 0;
  virtual void set_info(const std::string& key, const std::string& value) = 0;

  virtual void write(const std::string& path) = 0;

  // Writes page index alone into a new PDF at path: the page and what it uses. The
  // document is read once for all its pages; only the streams a page needs are read
  // again.
  virtual void write_page(int index, const std::string& path) const = 0;
};

class PdfPages {
 public:
  static constexpr std::string_view name = "pdf-pages";
  virtual ~PdfPages() = default;

  // Throws for a file that is missing, damaged or needs a password.
  virtual std::unique_ptr<PdfDocument> open(const std::string& path) = 0;
  virtual std::unique_ptr<PdfDocument> create() = 0;

  // Writes every page of the PDFs at sources, file after file and each in its own
  // order, into one new PDF at path. Throws when a source cannot be read or path
  // cannot be written.
  virtual void merge(const std::vector<std::string>& sources, const std::string& path) = 0;

  // Sets information fields over those of the PDF at path by appending an update to
  // the file, with a new catalog that holds nothing but the pages: the same document
  // as its pages re-written into a new one with that information, at a fraction of
  // the cost. Only for a sound, unencrypted file with a classic cross-reference
  // table; false, with the file untouched, otherwise.
  virtual bool update_info_in_place(const std::string& path,
                                    const std::map<std::string, std::string>& fields) = 0;
};

}  // namespace talvorin::backends
