/*
 * Decides the Windows URL launcher's answers without Qt. Messages decode through the plain codec,
 * and the method and url entries are compared as UTF-16 against the protocol constants.
 * IsOpenableLink gates every link before canLaunch or launch can answer true.
 */
#include "plugins/url_launcher/url_launcher_win_handler.h"

#include "plugins/codec/plain_message_codec.h"
#include "plugins/url_launcher/url_launcher_protocol.h"

namespace vplugins {

namespace {

// Each byte becomes one UTF-16 unit, which is right only for ASCII text such as the protocol
// constants.
std::u16string Widen(const char* ascii) {
    std::u16string text;
    for (; *ascii; ++ascii) {
        text.push_back(static_cast<char16_t>(*ascii));
    }
    return text;
}

// Lowers ASCII letters only, which is enough to compare the scheme.
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool IsOpenableLink(const std::u16string& url) {
    const std::u16string scheme = u"https://";
    if (url.size() <= scheme.size()) {
        return false;
    }
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (Lower(url[i]) != scheme[i]) {
            return false;
        }
    }
    for (char16_t c : url) {
        // Spaces and control characters would let the shell read the text as something else.
        if (c <= u' ' || c == 0x7F) {
            return false;
        }
    }
    // The authority ends at the first '/', '?' or '#' after the scheme, or else at the end of the
    // link.
    const size_t authority_end = url.find_first_of(u"/?#", scheme.size());
    std::u16string authority = url.substr(scheme.size(), authority_end == std::u16string::npos
                                                             ? std::u16string::npos
                                                             : authority_end - scheme.size());
    const size_t at = authority.rfind(u'@');
    if (at != std::u16string::npos) {
        authority.erase(0, at + 1);
    }
    std::u16string host = authority;
    // A bracketed literal needs a closing ']' with something inside: "[::1]" passes and "[]" does
    // not.
    if (!host.empty() && host.front() == u'[') {
        const size_t close = host.find(u']');
        return close != std::u16string::npos && close > 1;
    }
    // The port is dropped, so "example.com:8080" leaves "example.com" while ":8080" leaves nothing
    // and fails.
    const size_t colon = host.find(u':');
    if (colon != std::u16string::npos) {
        host.erase(colon);
    }
    return !host.empty();
}

std::vector<std::uint8_t> AnswerUrlLauncherMessage(const std::uint8_t* message, std::size_t size,
                                                   OpenLinkCall open) {
    const std::optional<PlainValue> decoded = DecodePlainValue(message, size);
    // find gives null when the decoded value is not a map, so any other message falls through to
    // false.
    const PlainValue* method = decoded ? decoded->find(Widen(url_launcher::kMethodKey)) : nullptr;
    const PlainValue* url = decoded ? decoded->find(Widen(url_launcher::kUrlKey)) : nullptr;
    bool answer = false;
    if (method && method->text() && url && url->text() && IsOpenableLink(*url->text())) {
        if (*method->text() == Widen(url_launcher::kCanLaunchMethod)) {
            answer = true;
        } else if (*method->text() == Widen(url_launcher::kLaunchMethod)) {
            answer = open(*url->text());
        }
    }
    // Every message, whether it decodes or not, is answered with an encoded bool.
    return EncodePlainValue(PlainValue{answer});
}

}  // namespace vplugins
