#include "backends/html-renderer/page_printer.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <stdexcept>

#include "backends/html-renderer/base64.h"

namespace talvorin::backends::chromium {

namespace {

// Chromium itself answers within milliseconds once started, and starts within a
// second or two; longer means it hangs.
constexpr std::chrono::seconds kBrowserAnswer(10);
constexpr std::chrono::seconds kTabClose(10);

// A4 with 15 mm margins, in inches.
constexpr double kPaperWidth = 210 / 25.4;
constexpr double kPaperHeight = 297 / 25.4;
constexpr double kMargin = 15 / 25.4;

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

std::string seconds_text(std::chrono::milliseconds d) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  return s > 0 ? std::to_string(s) + " s" : std::to_string(d.count()) + " ms";
}

// One tab, attached as a page session; closed when the object goes.
class Tab {
 public:
  Tab(Browser& browser, const PageRequest& request) : browser_(browser), request_(request) {
    auto& connection = browser.connection();
    const auto deadline = Clock::now() + kBrowserAnswer;
    target_ = connection.call("Target.createTarget", {{"url", "about:blank"}}, deadline).value("targetId", "");
    try {
      Json attached = connection.call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}, deadline);
      session_ = attached.value("sessionId", "");
      connection.listen(session_, &inbox_);
    } catch (...) {
      close();
      throw;
    }
  }

  ~Tab() { close(); }
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;

  // Sends a command to the page and waits for its answer, serving the page's
  // requests and dialogs meanwhile.
  Json call(std::string_view method, const Json& params, Clock::time_point deadline, const std::string& late) {
    const int id = browser_.connection().send(method, params, session_, &inbox_, deadline);
    for (;;) {
      std::optional<Json> message;
      try {
        message = next(deadline, late);
      } catch (...) {
        browser_.connection().forget_call(id);  // its answer must not reach a dead inbox
        throw;
      }
      if (message->value("id", 0) == id) {
        browser_.connection().forget_call(id);
        if (message->contains("error"))
          throw std::runtime_error(std::string(method) + ": " + (*message)["error"].value("message", "failed"));
        return message->value("result", Json::object());
      }
      if (!message->contains("id")) events_.push_back(std::move(*message));
    }
  }

  void wait_for(std::string_view event, Clock::time_point deadline, const std::string& late) {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->value("method", "") == event) {
        events_.erase(it);
        return;
      }
    }
    for (;;) {
      std::optional<Json> message = next(deadline, late);
      if (message->value("method", "") == event) return;
    }
  }

 private:
  // The next message that is not handled here; throws at the deadline.
  std::optional<Json> next(Clock::time_point deadline, const std::string& late) {
    for (;;) {
      std::optional<Json> message = inbox_.pop(deadline);
      if (!message) throw std::runtime_error(late);
      const std::string method = message->value("method", "");
      const Json& params = (*message)["params"];
      if (method == "Fetch.requestPaused") {
        serve(params);
      } else if (method == "Page.javascriptDialogOpening") {
        // Nobody is there to answer alert() or confirm(): the page goes on.
        send("Page.handleJavaScriptDialog", {{"accept", params.value("type", "") != "beforeunload"}});
      } else if (method == "Inspector.targetCrashed") {
        throw std::runtime_error("Chromium's page process crashed");
      } else if (method == "Target.detachedFromTarget") {
        throw std::runtime_error("the page was closed");
      } else {
        return message;
      }
    }
  }

  void send(std::string_view method, const Json& params) {
    browser_.connection().send(method, params, session_, nullptr, Clock::now() + kBrowserAnswer);
  }

  // The first document the tab asks for is ours; anything else loads as it is.
  void serve(const Json& params) {
    const std::string id = params.value("requestId", "");
    if (request_.document && !served_) {
      served_ = true;
      send("Fetch.fulfillRequest",
           {{"requestId", id},
            {"responseCode", 200},
            {"responseHeaders", Json::array({{{"name", "Content-Type"}, {"value", request_.mime_type}}})},
            {"body", base64_encode(*request_.document)}});
    } else {
      send("Fetch.continueRequest", {{"requestId", id}});
    }
  }

  void close() {
    if (!session_.empty()) browser_.connection().forget_session(session_);
    if (target_.empty()) return;
    try {
      browser_.connection().call("Target.closeTarget", {{"targetId", target_}}, Clock::now() + kTabClose);
    } catch (const BrowserGone&) {
      browser_.abandon("Chromium stopped answering");
    } catch (const std::exception&) {
    }
    target_.clear();
  }

  Browser& browser_;
  const PageRequest& request_;
  std::string target_;
  std::string session_;
  Inbox inbox_;
  std::deque<Json> events_;
  bool served_ = false;
};

void write_stream(Tab& tab, const std::string& handle, const std::string& output_path, Clock::time_point deadline,
                  const std::string& late) {
  std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(std::string(std::strerror(errno)) + ": '" + output_path + "'");
  for (;;) {
    Json chunk = tab.call("IO.read", {{"handle", handle}, {"size", 1 << 20}}, deadline, late);
    const std::string data = chunk.value("data", "");
    if (chunk.value("base64Encoded", false)) {
      const std::string bytes = base64_decode(data);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    if (chunk.value("eof", false) || data.empty()) break;
  }
  tab.call("IO.close", {{"handle", handle}}, deadline, late);
  out.close();
  if (!out) throw std::runtime_error(std::string(std::strerror(errno)) + ": '" + output_path + "'");
}

}  // namespace

void print_page(Browser& browser, const PageRequest& request, const std::string& output_path,
                const Deadlines& deadlines) {
  const auto load_deadline = Clock::now() + deadlines.load;
  const std::string late_load = "the page did not finish loading within " + seconds_text(deadlines.load);
  Tab tab(browser, request);
  tab.call("Page.enable", Json::object(), load_deadline, late_load);
  if (request.document)
    tab.call("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}}})}},
             load_deadline, late_load);
  Json navigated = tab.call("Page.navigate", {{"url", request.url}}, load_deadline, late_load);
  if (auto error = navigated.value("errorText", ""); !error.empty())
    throw std::runtime_error("cannot open " + request.url + ": " + error);
  tab.wait_for("Page.loadEventFired", load_deadline, late_load);

  const auto print_deadline = Clock::now() + deadlines.print;
  const std::string late_print = "the page did not finish printing within " + seconds_text(deadlines.print);
  Json prepared = tab.call("Runtime.evaluate",
                           {{"expression", std::string(kPreparePage) + "(" +
                                               (request.presentational_hints ? "true" : "false") + ")"},
                            {"awaitPromise", true},
                            {"returnByValue", true}},
                           print_deadline, late_print);
  if (prepared.contains("exceptionDetails"))
    throw std::runtime_error("the page could not be prepared for printing");
  Json printed = tab.call("Page.printToPDF",
                          {{"printBackground", true},
                           {"preferCSSPageSize", true},
                           {"paperWidth", kPaperWidth},
                           {"paperHeight", kPaperHeight},
                           {"marginTop", kMargin},
                           {"marginBottom", kMargin},
                           {"marginLeft", kMargin},
                           {"marginRight", kMargin},
                           {"transferMode", "ReturnAsStream"}},
                          print_deadline, late_print);
  write_stream(tab, printed.value("stream", ""), output_path, print_deadline, late_print);
}

}  // namespace talvorin::backends::chromium
