#include "backends/html-renderer/tab.h"

#include <stdexcept>

#include "backends/html-renderer/base64.h"
#include "backends/html-renderer/browser.h"

namespace talvorin::backends::chromium {

namespace {

// Chromium itself answers within milliseconds once started, and starts within a
// second or two; longer means it hangs.
constexpr std::chrono::seconds kBrowserAnswer(10);
constexpr std::chrono::seconds kBrowserProbe(5);

}  // namespace

std::unique_ptr<Tab> Tab::open(Browser& browser) {
  std::unique_ptr<Tab> tab(new Tab(browser));
  auto& connection = browser.connection();
  const auto deadline = Clock::now() + kBrowserAnswer;
  tab->target_ = connection.call("Target.createTarget", {{"url", "about:blank"}}, deadline).value("targetId", "");
  Json attached = connection.call("Target.attachToTarget", {{"targetId", tab->target_}, {"flatten", true}}, deadline);
  tab->session_ = attached.value("sessionId", "");
  connection.listen(tab->session_, &tab->inbox_);
  const std::string late = "Chromium did not set up a tab";
  tab->call("Page.enable", Json::object(), deadline, late);
  tab->call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, deadline, late);
  // Documents are handed over here when the page is given as text.
  tab->call("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}}})}},
            deadline, late);
  return tab;
}

Tab::~Tab() { close(); }

void Tab::begin(const std::string* document, const std::string& mime_type) {
  events_.clear();
  while (auto stale = inbox_.pop(Clock::now())) {
    // A request still paused from the page before would hold the next one up.
    if (stale->value("method", "") == "Fetch.requestPaused")
      send("Fetch.failRequest", {{"requestId", (*stale)["params"].value("requestId", "")}, {"errorReason", "Aborted"}});
  }
  document_ = document;
  mime_type_ = mime_type;
  served_ = false;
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
    if (message->value("id", 0) == id) {
      browser_.connection().forget_call(id);
      return result_of(method, *message);
    }
    if (!message->contains("id")) events_.push_back(std::move(*message));
  }
}

void Tab::wait_for_load(const std::string& loader_id, Clock::time_point deadline, const std::string& late) {
  auto is_load = [&](const Json& m) {
    return m.value("method", "") == "Page.lifecycleEvent" && m["params"].value("name", "") == "load" &&
           m["params"].value("loaderId", "") == loader_id;
  };
  for (const auto& event : events_)
    if (is_load(event)) return;
  while (!is_load(*next(deadline, late))) {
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
      throw std::runtime_error(late);
    }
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

void Tab::send(std::string_view method, const Json& params) {
  browser_.connection().send(method, params, session_, nullptr, Clock::now() + kBrowserAnswer);
}

// The first document the page asks for is the one handed over; anything else
// (frames, links followed) loads as it is.
void Tab::serve(const Json& params) {
  const std::string id = params.value("requestId", "");
  if (document_ && !served_) {
    served_ = true;
    send("Fetch.fulfillRequest", {{"requestId", id},
                                  {"responseCode", 200},
                                  {"responseHeaders", Json::array({{{"name", "Content-Type"}, {"value", mime_type_}}})},
                                  {"body", base64_encode(*document_)}});
  } else {
    send("Fetch.continueRequest", {{"requestId", id}});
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
