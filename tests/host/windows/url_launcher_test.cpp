/*
 * Tests AnswerUrlLauncherMessage by encoding plain-codec maps that carry a method and a url,
 * answering them with RecordOpen in place of the system opener, and comparing each encoded reply
 * with encoded true or false. RecordOpen logs every url it is asked to open and returns
 * g_open_result, which SetUp resets to true. Tests can therefore check both what was opened and
 * how a refused open is answered. The cases cover which https links count as openable, and
 * messages that are malformed or ask for something else.
 */
#include "plugins/url_launcher/url_launcher_win_handler.h"

#include <gtest/gtest.h>

#include "plugins/codec/plain_message_codec.h"

namespace {

using vplugins::PlainMap;
using vplugins::PlainValue;

std::vector<std::u16string> g_opened;
bool g_open_result = true;

// Stands in for the system opener: it records the url and returns whatever g_open_result says.
bool RecordOpen(const std::u16string& url) {
    g_opened.push_back(url);
    return g_open_result;
}

// Builds a map with text "method" and "url" keys and encodes it the way a real caller's message
// would arrive.
std::vector<uint8_t> Message(const std::u16string& method, const std::u16string& url) {
    PlainMap map;
    map[u"method"] = PlainValue{method};
    map[u"url"] = PlainValue{url};
    return vplugins::EncodePlainValue(PlainValue{map});
}

std::vector<uint8_t> Answer(const std::vector<uint8_t>& message) {
    return vplugins::AnswerUrlLauncherMessage(message.data(), message.size(), RecordOpen);
}

// Replies are compared byte for byte against these two encodings.
const std::vector<uint8_t> kTrue = vplugins::EncodePlainValue(PlainValue{true});
const std::vector<uint8_t> kFalse = vplugins::EncodePlainValue(PlainValue{false});

class UrlLauncherTest : public testing::Test {
  protected:
    void SetUp() override {
        g_opened.clear();
        g_open_result = true;
    }
};

struct LinkCase {
    const char16_t* url;
    bool openable;
};

TEST_F(UrlLauncherTest, OpensHttpsLinksWithAHostOnly) {
    // Only https links with a non-empty host pass. The scheme is matched in either case, and user
    // info, a port and a bracketed IPv6 host are allowed. An empty host, empty brackets, a space,
    // a line break, other schemes, file paths and the empty string are all refused.
    const LinkCase cases[] = {
        {u"https://example.org", true},
        {u"https://example.org/download?v=1.0.2#top", true},
        {u"HTTPS://Example.org/", true},
        {u"https://user@example.org:8443/x", true},
        {u"https://[2001:db8::1]/", true},
        {u"http://example.org", false},
        {u"https://", false},
        {u"https:///path", false},
        {u"https://:443/", false},
        {u"https://user@/x", false},
        {u"https://[]/", false},
        {u"https://exa mple.org", false},
        {u"https://example.org/\nx", false},
        {u"mailto:support@example.org", false},
        {u"file:///C:/Windows/notepad.exe", false},
        {u"C:\\Windows\\notepad.exe", false},
        {u"", false},
    };
    for (const LinkCase& c : cases) {
        const std::u16string url(c.url);
        // Copies each UTF-16 unit into a char, which is enough to label these ASCII cases in
        // failure output.
        const std::string shown(url.begin(), url.end());
        g_opened.clear();
        // canLaunch gives the same answer as launch but must never open anything.
        EXPECT_EQ(Answer(Message(u"canLaunch", url)), c.openable ? kTrue : kFalse) << shown;
        EXPECT_TRUE(g_opened.empty()) << shown;
        // launch opens the url exactly once when it is openable and answers true, and opens
        // nothing otherwise.
        EXPECT_EQ(Answer(Message(u"launch", url)), c.openable ? kTrue : kFalse) << shown;
        EXPECT_EQ(g_opened,
                  c.openable ? std::vector<std::u16string>{url} : std::vector<std::u16string>{})
            << shown;
    }
}

TEST_F(UrlLauncherTest, ALaunchTheSystemRefusesAnswersFalse) {
    // The opener refusing makes launch answer false even though the url did reach the opener.
    g_open_result = false;
    EXPECT_EQ(Answer(Message(u"launch", u"https://example.org")), kFalse);
    EXPECT_EQ(g_opened.size(), 1u);
}

TEST_F(UrlLauncherTest, AnythingElseIsAnsweredFalseAndOpensNothing) {
    PlainMap without_url;
    without_url[u"method"] = PlainValue{std::u16string(u"launch")};
    PlainMap url_not_text;
    url_not_text[u"method"] = PlainValue{std::u16string(u"launch")};
    url_not_text[u"url"] = PlainValue{true};
    // An unknown method, a bare string instead of a map, a map without a url, a url that is not
    // text, unreadable bytes and an empty message.
    const std::vector<std::vector<uint8_t>> messages = {
        Message(u"open", u"https://example.org"),
        vplugins::EncodePlainValue(PlainValue{std::u16string(u"https://example.org")}),
        vplugins::EncodePlainValue(PlainValue{without_url}),
        vplugins::EncodePlainValue(PlainValue{url_not_text}),
        {0x00, 0x00, 0x00},
        {},
    };
    for (const auto& message : messages) {
        EXPECT_EQ(Answer(message), kFalse);
    }
    EXPECT_TRUE(g_opened.empty());
}

}  // namespace
