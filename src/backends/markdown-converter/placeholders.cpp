/*
 * Swaps text for numbered HTML comments and puts it back once the page is rendered. Adding stores
 * an entry and returns a comment made of the object's random token and the entry's index; filling
 * searches for that prefix and looks the index up. Entries are only appended, so an index stays
 * good, and only the object that made a comment can fill it.
 */
#include "backends/markdown-converter/placeholders.h"

#include <cstdio>
#include <random>

namespace talvorin::backends::markdown {

namespace {

std::string nonce() {
  std::random_device device;
  std::uniform_int_distribution<unsigned long long> any;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", any(device));
  return text;
}

bool tag_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// token_ must stay declared before prefix_, which is built from it.
Placeholders::Placeholders() : token_(nonce()), prefix_("<!--talvorin-" + token_ + "-") {}

std::string Placeholders::add(Entry entry) {
  entries_.push_back(std::move(entry));
  return prefix_ + std::to_string(entries_.size() - 1) + "-->";
}

std::string Placeholders::add_html(std::string html) { return add({std::move(html), false}); }

std::string Placeholders::add_attributes(std::string attributes) { return add({std::move(attributes), true}); }

std::string Placeholders::fill(std::string_view html) const {
  if (entries_.empty()) return std::string(html);
  std::string out;
  out.reserve(html.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = html.find(prefix_, at)) != std::string_view::npos;) {
    out.append(html.substr(at, hit - at));
    std::size_t i = hit + prefix_.size();
    std::size_t index = 0;
    const std::size_t digits = i;
    // Stopping at nine digits keeps the index from overflowing.
    while (i < html.size() && html[i] >= '0' && html[i] <= '9' && i - digits < 9)
      index = index * 10 + static_cast<std::size_t>(html[i++] - '0');
    // A malformed or unknown marker is copied through, and the search resumes after its digits.
    if (i == digits || html.compare(i, 3, "-->") != 0 || index >= entries_.size()) {
      out.append(html.substr(hit, i - hit));
      at = i;
      continue;
    }
    at = i + 3;
    const Entry& entry = entries_[index];
    if (!entry.into_next_tag) {
      // Inserted text goes straight to the output and is not searched for markers.
      out += entry.text;
    } else if (at < html.size() && html[at] == '<') {
      // Attributes go right after the tag name: <h2> with ' id="a"' becomes <h2 id="a">.
      std::size_t name_end = at + 1;
      while (name_end < html.size() && tag_name_char(html[name_end])) ++name_end;
      out.append(html.substr(at, name_end - at));
      out += entry.text;
      at = name_end;
    }
  }
  out.append(html.substr(at));
  return out;
}

}  // namespace talvorin::backends::markdown
