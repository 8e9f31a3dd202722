// The DevTools connection reads whatever arrives on its pipe: odd messages are
// dropped, never the end of the process, and the right ones still reach their waiters.
#include "backends/html-renderer/devtools_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace talvorin::backends::chromium {
namespace {

using namespace std::chrono_literals;

// One message and where it should go. No call_id means that it answers no call, and an empty
// session that it belongs to none.
struct Odd {
  const char* name;
  const char* text;
  std::optional<int> call_id;
  std::string session;
};

// GoogleTest finds this by its name and parameter types, and prints the case name in failures in
// place of the raw bytes of the struct.
void PrintTo(const Odd& o, std::ostream* out) { *out << o.name; }

class RouteTest : public testing::TestWithParam<Odd> {};

TEST_P(RouteTest, RoutesWhatItCanAndNothingElse) {
  // The parse comes first, so each text in the table must be valid JSON. Broken text is covered by
  // the splitter and connection tests.
  const Route route = route_of(Json::parse(GetParam().text));
  EXPECT_EQ(route.call_id, GetParam().call_id);
  EXPECT_EQ(route.session, GetParam().session);
}

// A usable id is a whole number from 0 up that fits an int, which 99999999999 does not (the limit
// is 2147483647). IdAsText yields no session even though it names one: a message with an id is not
// treated as an event. A detach event carries its session inside params, not at the top level.
const Odd kMessages[] = {
    {"Answer", R"({"id": 7, "result": {}})", 7, ""},
    {"Event", R"({"method": "Page.loadEventFired", "sessionId": "S"})", std::nullopt, "S"},
    {"Detached", R"({"method": "Target.detachedFromTarget", "params": {"sessionId": "S"}})", std::nullopt, "S"},
    {"Array", R"([1, 2, 3])", std::nullopt, ""},
    {"Number", "42", std::nullopt, ""},
    {"Text", R"("text")", std::nullopt, ""},
    {"Null", "null", std::nullopt, ""},
    {"IdAsText", R"({"id": "7", "sessionId": "S"})", std::nullopt, ""},
    {"IdFraction", R"({"id": 7.5})", std::nullopt, ""},
    {"IdNegative", R"({"id": -1})", std::nullopt, ""},
    {"IdTooBig", R"({"id": 99999999999})", std::nullopt, ""},
    {"SessionAsNumber", R"({"method": "Page.loadEventFired", "sessionId": 5})", std::nullopt, ""},
    {"MethodAsObject", R"({"method": {}, "sessionId": "S"})", std::nullopt, "S"},
    {"DetachedWithoutParams", R"({"method": "Target.detachedFromTarget"})", std::nullopt, ""},
    {"DetachedParamsArray", R"({"method": "Target.detachedFromTarget", "params": []})", std::nullopt, ""},
    {"DetachedSessionNumber", R"({"method": "Target.detachedFromTarget", "params": {"sessionId": 1}})",
     std::nullopt, ""},
};

// GoogleTest requires these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Messages, RouteTest, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// Wrong types and missing keys give an empty string, false or a null value instead of an
// exception, so callers can read a message without checking its shape first.
TEST(ReadingTest, OddPartsReadAsEmpty) {
  const Json odd = Json::parse(R"({"a": 1, "b": "x", "c": true, "d": [1]})");
  EXPECT_EQ(text_of(odd, "a"), "");
  EXPECT_EQ(text_of(odd, "b"), "x");
  EXPECT_EQ(text_of(odd, "none"), "");
  EXPECT_FALSE(flag_of(odd, "b"));
  EXPECT_TRUE(flag_of(odd, "c"));
  EXPECT_TRUE(member(odd, "none").is_null());
  EXPECT_TRUE(member(Json::parse("[1]"), "a").is_null());
  EXPECT_EQ(text_of(Json::parse("3"), "a"), "");
}

TEST(SplitterTest, TheMessagesAreTheSameHoweverTheReadsCutTheStream) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, which end each message; a plain literal would stop at the
  // first. Three messages are whole. The text that is not JSON, the empty message and the cut-off
  // object are dropped, and the tail has no zero byte, so it is not delivered.
  const std::string stream = "{\"id\": 1}\0not json\0\0{\"method\": \"Ä\", \"params\": {}}\0{\"id\": 2\0[3]\0{\"id\""s;
  const std::vector<Json> expected = {Json::parse(R"({"id": 1})"), Json::parse(R"({"method": "Ä", "params": {}})"),
                                      Json::parse("[3]")};
  // Sizes run from single bytes to the whole stream. Reads of one byte also cut the two bytes of Ä
  // apart.
  for (std::size_t read_size = 1; read_size <= stream.size(); ++read_size) {
    // A new splitter for each size, because it keeps the unfinished tail of the previous run.
    MessageSplitter splitter;
    std::vector<Json> got;
    for (std::size_t at = 0; at < stream.size(); at += read_size)
      splitter.add(std::string_view(stream).substr(at, read_size), [&](Json message) { got.push_back(message); });
    EXPECT_EQ(got, expected) << "reads of " << read_size;
  }
}

TEST(ReadingTest, ResultsAreObjectsAndErrorsCarryTheirText) {
  EXPECT_EQ(result_of("M", Json::parse(R"({"id": 1, "result": {"a": 1}})")), Json::parse(R"({"a": 1})"));
  EXPECT_EQ(result_of("M", Json::parse(R"({"id": 1, "result": [1]})")), Json::object());
  EXPECT_EQ(result_of("M", Json::parse(R"({"id": 1})")), Json::object());
  EXPECT_EQ(result_of("M", Json::parse("[]")), Json::object());
  // An error without a readable message still has to throw, with the method's name and a general
  // text.
  for (const char* answer : {R"({"error": "broken"})", R"({"error": {"message": 5}})", R"({"error": []})"}) {
    try {
      result_of("M", Json::parse(answer));
      ADD_FAILURE() << answer << " gave no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "M: failed") << answer;
    }
  }
  try {
    result_of("M", Json::parse(R"({"error": {"message": "No target"}})"));
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "M: No target");
  }
}

// The other end of the pipe, in Chromium's place.
class ConnectionTest : public testing::Test {
 protected:
  ConnectionTest() {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    // A socket pair carries both directions over one descriptor. The fixture keeps this end and
    // closes it itself, while the other is handed to the connection.
    chromium_ = fds[1];
    connection_ = std::make_unique<DevToolsConnection>(fds[0]);
  }
  ~ConnectionTest() override {
    // The connection goes first, while its peer is still open and the inboxes it points to still
    // exist.
    connection_.reset();
    ::close(chromium_);
  }
  void say(const std::string& message) {
    // The zero byte ends the message, so an empty string sends a message of no length.
    const std::string text = message + '\0';
    ASSERT_EQ(::write(chromium_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Generous: under AddressSanitizer the 200,000-deep messages take seconds to drop.
  Clock::time_point soon() const { return Clock::now() + 30s; }

  Inbox answers, events;  // outlive the connection, which holds them
  int chromium_ = -1;
  std::unique_ptr<DevToolsConnection> connection_;
};

TEST_F(ConnectionTest, OddMessagesAreDroppedAndTheRightOnesArrive) {
  // Nobody reads the request. Its id is all that is needed to write a matching answer later.
  const int id = connection_->send("Browser.getVersion", Json::object(), "", &answers, soon());
  connection_->listen("S", &events);
  for (const Odd& odd : kMessages)
    if (std::string(odd.name) != "Answer") say(odd.text);
  for (const char* broken : {"{not json", "", "{\"id\":", "\xff\xfe"}) say(broken);
  // Nested far deeper than any stack would take by recursion, closed and unclosed.
  const std::string deep(200000, '[');
  say(deep + std::string(deep.size(), ']'));
  say(deep);

  say(R"({"sessionId": "S", "method": "Page.loadEventFired", "params": 3})");
  // Written last, so once this answer has arrived, everything sent before it has been read.
  say(R"({"id": )" + std::to_string(id) + R"(, "result": [1]})");
  const auto answer = answers.pop(soon());
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(result_of("Browser.getVersion", *answer), Json::object());

  // The events of session S, in order: the odd ones that still name it, then ours.
  std::vector<std::string> methods;
  while (auto event = events.pop(Clock::now() + 200ms)) methods.push_back(text_of(*event, "method"));
  // From the table, Event, Detached and MethodAsObject reach session S, the last with an empty
  // name because its method is not text. The fourth is the event written after the broken
  // messages. The loop stops after 200 ms without another.
  EXPECT_EQ(methods, (std::vector<std::string>{"Page.loadEventFired", "Target.detachedFromTarget", "",
                                               "Page.loadEventFired"}));
  EXPECT_TRUE(connection_->alive());
}

TEST_F(ConnectionTest, AMessageSplitAcrossReadsIsJoined) {
  const int id = connection_->send("Browser.getVersion", Json::object(), "", &answers, soon());
  const std::string text = R"({"id": )" + std::to_string(id) + R"(, "result": {"product": "Chrome"}})";
  // The first 10 bytes hold no terminator, and the pause lets the connection read them on their
  // own before the rest follows.
  ASSERT_EQ(::write(chromium_, text.data(), 10), 10);
  std::this_thread::sleep_for(50ms);
  say(text.substr(10));
  const auto answer = answers.pop(soon());
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(text_of(result_of("Browser.getVersion", *answer), "product"), "Chrome");
}

TEST_F(ConnectionTest, ChromiumsEndFailsEveryWaiter) {
  connection_->send("Browser.getVersion", Json::object(), "", &answers, soon());
  ::shutdown(chromium_, SHUT_RDWR);
  // The waiter must be woken by the end of the stream with BrowserGone, not left until its
  // deadline.
  EXPECT_THROW(answers.pop(soon()), BrowserGone);
  EXPECT_FALSE(connection_->alive());
}

}  // namespace
}  // namespace talvorin::backends::chromium
