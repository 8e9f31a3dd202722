/*
 * Runs pdftotext and turns its output into pages of boxed words or into plain lines for tests to
 * compare. A failed run throws, so it can't pass for an empty document.
 */
#include "text/pdf_words.h"

#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"

namespace talvorin::test {

namespace {

std::string unescape(std::string text) {
  // &amp; must come last: done first, it would turn "&amp;lt;" into "&lt;" and then into "<".
  for (auto [entity, ch] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
    // Going on from at + 1 steps over the character just put in, so "&amp;amp;" ends as "&amp;".
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), ch);
  }
  return text;
}

}  // namespace

std::vector<PdfPage> pdf_words(const std::string& path) {
  CommandResult r = run({"pdftotext", "-bbox", "-enc", "UTF-8", path, "-"});
  if (r.status != 0) throw std::runtime_error("pdftotext -bbox failed on " + path + ": " + r.err);
  static const std::regex page_re(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
  static const std::regex word_re(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*)</word>)re");
  std::vector<PdfPage> pages;
  std::istringstream lines(r.out);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    // A page line opens a new entry and the words after it go to that entry, so pages and words
    // keep pdftotext's order.
    if (std::regex_search(line, m, page_re)) {
      pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
    } else if (std::regex_search(line, m, word_re) && !pages.empty()) {
      pages.back().words.push_back(
          {unescape(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
  }
  return pages;
}

std::string joined_words(const std::vector<PdfPage>& pages) {
  std::string out;
  for (const PdfPage& page : pages)
    for (const PdfWord& word : page.words) out += (out.empty() ? "" : " ") + word.text;
  return out;
}

std::string pdf_raw_text(const std::string& path) {
  CommandResult r = run({"pdftotext", "-raw", "-enc", "UTF-8", path, "-"});
  if (r.status != 0) throw std::runtime_error("pdftotext -raw failed on " + path + ": " + r.err);
  return r.out;
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // pdftotext ends a page with a form feed and no newline, so it turns up before the next page's
    // first line: "\fNext" becomes "Next". A form feed alone becomes empty and is dropped.
    if (!line.empty() && line.back() == '\f') line.pop_back();
    if (!line.empty() && line.front() == '\f') line.erase(0, 1);
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace talvorin::test
