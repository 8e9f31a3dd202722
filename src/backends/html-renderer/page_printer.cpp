/*
 * Prints one page to a PDF file through a browser tab. print_page takes an idle tab or opens one,
 * binds it to the request, then navigates, waits for the load and runs a preparing script, all
 * under one deadline. Printing and copying the PDF stream to disk share a second deadline. The
 * order matters: the tab must know the request before it navigates, and it goes back to the
 * browser only after everything has succeeded.
 */
#include "backends/html-renderer/page_printer.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "backends/html-renderer/base64.h"
#include "backends/html-renderer/tab.h"
#include "common/file_error.h"

namespace talvorin::backends::chromium {

namespace {

// A4 with 15 mm margins, in inches.
constexpr double kPaperWidth = 210 / 25.4;
// Page.printToPDF takes inches: 297 mm come to about 11.69 and the margin of 15 mm to about 0.59.
constexpr double kPaperHeight = 297 / 25.4;
constexpr double kMargin = 15 / 25.4;

// A page's main thread answers within milliseconds unless a script holds it.
constexpr std::chrono::seconds kAnswerProbe(1);

// Run after loading, before printing. Without presentational hints the attributes
// that browsers map to styles are taken off the page's HTML elements (Chromium has
// no switch for it). Either way web fonts are waited for.
constexpr const char* kPreparePage = R"JS(
(async (withHints) => {
  if (!withHints) {
    const sizes = ['width', 'height', 'align', 'border', 'hspace', 'vspace'];
    const cells = ['align', 'valign', 'bgcolor', 'background', 'width', 'height', 'nowrap', 'char', 'charoff'];
    const hints = {
      body: ['background', 'bgcolor', 'text', 'link', 'vlink', 'alink', 'marginwidth', 'marginheight',
             'leftmargin', 'rightmargin', 'topmargin', 'bottommargin'],
      table: ['align', 'background', 'bgcolor', 'border', 'bordercolor', 'cellpadding', 'cellspacing',
              'frame', 'rules', 'width', 'height'],
      thead: cells, tbody: cells, tfoot: cells, tr: cells, td: cells, th: cells,
      col: cells, colgroup: cells,
      img: sizes, object: sizes, embed: sizes, iframe: sizes, video: sizes, input: sizes,
      hr: ['align', 'color', 'noshade', 'size', 'width'],
      font: ['color', 'face', 'size'], basefont: ['color', 'face', 'size'],
      br: ['clear'], ol: ['type'], ul: ['type'], li: ['type'], pre: ['width', 'wrap'],
    };
    for (const tag of ['caption', 'legend', 'p', 'div', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']) hints[tag] = ['align'];
    for (const element of document.getElementsByTagName('*')) {
      if (element.namespaceURI !== 'http://www.w3.org/1999/xhtml') continue;
      for (const name of hints[element.localName] || []) element.removeAttribute(name);
    }
  }
  if (document.fonts) await document.fonts.ready;
  return true;
})
)JS";

// Whole seconds, rounded down: 2500 ms reads "2 s". Below one second the milliseconds are given,
// so that 500 ms does not read "0 s".
std::string seconds_text(std::chrono::milliseconds d) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  return s > 0 ? std::to_string(s) + " s" : std::to_string(d.count()) + " ms";
}

// Copies the stream behind handle to output_path piece by piece, so the PDF is never held in
// memory whole. The deadline covers all the reads together, not each one.
void write_stream(Tab& tab, const std::string& handle, const std::string& output_path, Clock::time_point deadline,
                  const std::string& late) {
  std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
  if (!out) throw file_error(errno, output_path);
  for (;;) {
    // Asks for up to 1 << 20 = 1048576 bytes at a time; each read goes on where the last one
    // ended.
    Json chunk = tab.call("IO.read", {{"handle", handle}, {"size", 1 << 20}}, deadline, late);
    const std::string data = text_of(chunk, "data");
    // Binary data cannot travel in JSON as it is, so the answer tells for each chunk whether it
    // has to be decoded.
    if (flag_of(chunk, "base64Encoded")) {
      const std::string bytes = base64_decode(data);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    // The last chunk may carry data along with eof, so it is written before this test. An empty
    // chunk ends the loop too, or a stream that never reports eof would keep it running until the
    // deadline.
    if (flag_of(chunk, "eof") || data.empty()) break;
  }
  tab.call("IO.close", {{"handle", handle}}, deadline, late);
  out.close();
  // A stream that has failed stays failed, so this one check covers every write above as well as
  // the flush done by close.
  if (!out) throw file_error(errno, output_path);
}

}  // namespace

void print_page(Browser& browser, const PageRequest& request, const std::string& output_path,
                const Deadlines& deadlines) {
  std::unique_ptr<Tab> tab = browser.take_idle_tab();
  if (!tab) tab = Tab::open(browser);
  // Has to come before the navigation: it drops what the previous page left queued and sets the
  // folder and script setting that the first request already depends on.
  tab->begin(request);

  // Loading and the page's scripts share the load deadline; printing is ours.
  const auto load_deadline = Clock::now() + deadlines.load;
  // The deadline is a point in time, so what the navigation uses up is no longer there for loading
  // and preparing.
  const std::string late_load = "the page did not finish loading within " + seconds_text(deadlines.load);
  try {
    Json navigated = tab->call("Page.navigate", {{"url", request.url}}, load_deadline, late_load);
    // A failed navigation still counts as an answered command; the failure shows only in this
    // field.
    if (auto error = text_of(navigated, "errorText"); !error.empty())
      throw std::runtime_error("cannot open " + request.url + ": " + error);
    // The loader id ties the wait to this navigation, so a load event of another document does not
    // end it. An event that came in during an earlier call is found among those the tab kept.
    tab->wait_for_load(text_of(navigated, "loaderId"), load_deadline, late_load);
    // The script is a function expression; the appended "(true)" or "(false)" calls it.
    // awaitPromise holds the answer back until the fonts are ready.
    Json prepared = tab->call("Runtime.evaluate",
                              {{"expression", std::string(kPreparePage) + "(" +
                                                  (request.presentational_hints ? "true" : "false") + ")"},
                               {"awaitPromise", true},
                               {"returnByValue", true}},
                              load_deadline, late_load);
    // An exception inside the script also comes back as a normal answer, with the details in this
    // member.
    if (!member(prepared, "exceptionDetails").is_null())
      throw std::runtime_error("the page could not be prepared for printing");
  } catch (const PageLate&) {
    // A page that still answers waits for something it loads; one that does not is
    // held by a script that never ends.
    if (request.scripts && !tab->answers_within(kAnswerProbe)) throw ScriptsNeverEnd(late_load);
    // Reached when scripts were off or the page still answers: turning scripts off would not help,
    // so the lateness is passed on unchanged.
    throw;
  }

  // Counted from here, so a slow load does not shorten the time for printing.
  const auto print_deadline = Clock::now() + deadlines.print;
  const std::string late_print = "the page did not finish printing within " + seconds_text(deadlines.print);
  // An @page size in the document's own styles wins over the A4 size given here. The answer holds
  // a stream handle instead of the PDF itself.
  Json printed = tab->call("Page.printToPDF",
                           {{"printBackground", true},
                            {"preferCSSPageSize", true},
                            {"paperWidth", kPaperWidth},
                            {"paperHeight", kPaperHeight},
                            {"marginTop", kMargin},
                            {"marginBottom", kMargin},
                            {"marginLeft", kMargin},
                            {"marginRight", kMargin},
                            // Tags cost almost half the printing time, and copying
                            // the pages for the document information drops them.
                            {"generateTaggedPDF", false},
                            {"transferMode", "ReturnAsStream"}},
                           print_deadline, late_print);
  write_stream(*tab, text_of(printed, "stream"), output_path, print_deadline, late_print);
  // Not reached when something above throws: the tab is then destroyed with its pointer, which
  // closes it instead of reusing it in an unknown state.
  browser.keep_idle(std::move(tab));
}

}  // namespace talvorin::backends::chromium
