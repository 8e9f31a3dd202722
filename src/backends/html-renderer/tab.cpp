#include "backends/html-renderer/tab.h"

#include <stdexcept>

#include "backends/html-renderer/base64.h"
#include "backends/html-renderer/browser.h"

namespace talvorin::backends::chromium {

namespace {

// Chromium itself answers within milliseconds once started, and starts within a
// second or two; longer means it hangs.
constexpr std::chrono::seconds kBrowserAnswer(10);
// Its start may take much longer on a busy machine, where several conversions wait for
// it at once.
constexpr std::chrono::seconds kBrowserStart(40);
constexpr std::chrono::seconds kBrowserProbe(5);

}  // namespace

std::unique_ptr<Tab> Tab::open(Browser& browser) {
  std::unique_ptr<Tab> tab(new Tab(browser));
  auto& connection = browser.connection();
  const auto deadline = Clock::now() + (browser.has_answered() ? kBrowserAnswer : kBrowserStart);
  // Never the blank page Chromium opens as it starts: taken over, its own start-up
  // navigation could still abort our first page or close it.
  tab->target_ = text_of(connection.call("Target.createTarget", {{"url", "about:blank"}}, deadline), "targetId");
  browser.note_answered();
  tab->session_ = text_of(
      connection.call("Target.attachToTarget", {{"targetId", tab->target_}, {"flatten", true}}, deadline), "sessionId");
  connection.listen(tab->session_, &tab->inbox_);
  const std::string late = "Chromium did not set up a tab";
  tab->call("Page.enable", Json::object(), deadline, late);
  tab->call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, deadline, late);
  // Every request of the page passes here: documents are handed over when the page
  // is given as text, and local files are checked against the page's folder.
  tab->call("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}}})}}, deadline, late);
  return tab;
}

Tab::~Tab() { close(); }

void Tab::begin(const PageRequest& request) {
  events_.clear();
  while (auto stale = inbox_.pop(Clock::now())) {
    // A request still paused from the page before would hold the next one up.
    if (text_of(*stale, "method") == "Fetch.requestPaused")
      send("Fetch.failRequest",
           {{"requestId", text_of(member(*stale, "params"), "requestId")}, {"errorReason", "Aborted"}});
  }
  request_ = &request;
  policy_.emplace(request.folder);
  served_ = false;
  left_ = false;
  if (scripts_disabled_ == request.scripts) {
    call("Emulation.setScriptExecutionDisabled", {{"value", !request.scripts}}, Clock::now() + kBrowserAnswer,
         "Chromium did not set up the page");
    scripts_disabled_ = !request.scripts;
  }
}

Json Tab::call(std::string_view method, const Json& params, Clock::time_point deadline, const std::string& late) {
  const int id = browser_.connection().send(method, params, session_, &inbox_, deadline);
  for (;;) {
    std::optional<Json> message;
    try {
      message = next(deadline, late);
    } catch (...) {
      browser_.connection().forget_call(id);  // its answer must not reach a dead inbox
      throw;
    }
    const Route route = route_of(*message);
    if (route.call_id == id) {
      browser_.connection().forget_call(id);
      return result_of(method, *message);
    }
    if (!route.call_id) events_.push_back(std::move(*message));
  }
}

void Tab::wait_for_load(const std::string& loader_id, Clock::time_point deadline, const std::string& late) {
  auto is_load = [&](const Json& m) {
    const Json& params = member(m, "params");
    return text_of(m, "method") == "Page.lifecycleEvent" && text_of(params, "name") == "load" &&
           text_of(params, "loaderId") == loader_id;
  };
  for (const auto& event : events_)
    if (is_load(event)) return;
  // A page that tried to leave for an address it may not load stays as it is,
  // and will not load any further: it prints as far as it got.
  while (!left_ && !is_load(*next(deadline, late))) {
  }
}

std::optional<Json> Tab::next(Clock::time_point deadline, const std::string& late) {
  for (;;) {
    std::optional<Json> message = inbox_.pop(deadline);
    if (!message) {
      // The page is late; if Chromium as a whole no longer answers, the page may
      // do better on a fresh one.
      try {
        browser_.connection().call("Browser.getVersion", Json::object(), Clock::now() + kBrowserProbe);
      } catch (const BrowserGone&) {
        browser_.abandon("Chromium stopped answering");
        throw BrowserGone("Chromium stopped answering");
      }
      throw PageLate(late);
    }
    const std::string method = text_of(*message, "method");
    const Json& params = member(*message, "params");
    if (method == "Fetch.requestPaused") {
      serve(params);
      if (left_) return message;
    } else if (method == "Page.javascriptDialogOpening") {
      // Nobody is there to answer alert() or confirm(): the page goes on.
      send("Page.handleJavaScriptDialog", {{"accept", text_of(params, "type") != "beforeunload"}});
    } else if (method == "Inspector.targetCrashed") {
      throw std::runtime_error("Chromium's page process crashed");
    } else if (method == "Target.detachedFromTarget") {
      throw std::runtime_error("the page was closed");
    } else {
      return message;
    }
  }
}

void Tab::send(std::string_view method, const Json& params) {
  browser_.connection().send(method, params, session_, nullptr, Clock::now() + kBrowserAnswer);
}

// The first document the page asks for is the one handed over; anything else
// (images, style sheets, frames, fetches, links followed) loads only when the
// page's folder holds it.
void Tab::serve(const Json& params) {
  const std::string id = text_of(params, "requestId");
  if (request_ && request_->document && !served_ && text_of(params, "resourceType") == "Document") {
    served_ = true;
    send("Fetch.fulfillRequest",
         {{"requestId", id},
          {"responseCode", 200},
          {"responseHeaders", Json::array({{{"name", "Content-Type"}, {"value", request_->mime_type}}})},
          {"body", base64_encode(*request_->document)}});
  } else if (policy_ && policy_->allows(text_of(member(params, "request"), "url"))) {
    send("Fetch.continueRequest", {{"requestId", id}});
  } else if (text_of(params, "resourceType") == "Document") {
    // "No content" ends a navigation and leaves the frame as it was (a failure
    // would show Chromium's error page in its place).
    send("Fetch.fulfillRequest", {{"requestId", id}, {"responseCode", 204}});
    left_ = left_ || text_of(params, "frameId") == target_;
  } else {
    send("Fetch.failRequest", {{"requestId", id}, {"errorReason", "AccessDenied"}});
  }
}

bool Tab::answers_within(std::chrono::milliseconds time) {
  try {
    call("Runtime.evaluate", {{"expression", "0"}}, Clock::now() + time, "");
    return true;
  } catch (const PageLate&) {
    return false;
  }
}

void Tab::close() {
  if (!session_.empty()) browser_.connection().forget_session(session_);
  if (target_.empty() || !browser_.connection().alive()) return;
  try {
    browser_.connection().call("Target.closeTarget", {{"targetId", target_}}, Clock::now() + kBrowserAnswer);
  } catch (const BrowserGone&) {
    browser_.abandon("Chromium stopped answering");
  } catch (const std::exception&) {
  }
}

}  // namespace talvorin::backends::chromium
