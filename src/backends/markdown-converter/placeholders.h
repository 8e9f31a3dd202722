// What the converter can only put in after cmark-gfm has rendered: the HTML of
// elements whose content was converted on its own, and attribute lists that go into
// an element's opening tag. Each waits as a comment that no author could have written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorin::backends::markdown {

class Placeholders {
 public:
  Placeholders();

  // A comment that fill() replaces by html.
  std::string add_html(std::string html);
  // A comment put right before an element: fill() drops it and adds attributes
  // (' id="..." class="..."') to the opening tag that follows it.
  std::string add_attributes(std::string attributes);

  // One pass over the rendered HTML; placeholders that did not survive rendering
  // (the text of an image's alt, say) are simply missed.
  std::string fill(std::string_view html) const;

  // Text no author could have written, for other markers that live until rendering.
  const std::string& token() const { return token_; }

 private:
  struct Entry {
    std::string text;
    bool into_next_tag;
  };
  std::string add(Entry entry);

  std::string token_;
  std::string prefix_;
  std::vector<Entry> entries_;
};

}  // namespace talvorin::backends::markdown
