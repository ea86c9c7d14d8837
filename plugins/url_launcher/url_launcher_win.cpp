/*
 * Registers the URL launcher on Windows. The channel handler hands the raw message bytes to
 * AnswerUrlLauncherMessage with the shell opener, and replies with the bytes that come back.
 */
#include "plugins/url_launcher/url_launcher_win.h"

#include <shellapi.h>

#include <string>

#include "plugins/plugin_names.h"
#include "plugins/url_launcher/url_launcher_win_handler.h"

namespace {

bool OpenWithShell(const std::u16string& url) {
    // Each UTF-16 unit copies straight into wchar_t, which is 16 bits on Windows.
    const std::wstring link(url.begin(), url.end());
    // ShellExecuteW returns an HINSTANCE that carries only a status code, so it is read as an
    // integer.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values above 32 mean success.
    return result > 32;
}

void Answer(VelmoraMessengerRef messenger, const uint8_t* message, size_t size,
            VelmoraReplyHandleRef reply, void*) {
    // Nothing may unwind into the engine: a failure answers with no value.
    std::vector<std::uint8_t> answer;
    try {
        answer = vplugins::AnswerUrlLauncherMessage(message, size, OpenWithShell);
    } catch (...) {
        // An empty reply is the codec's encoding of no value.
        answer.clear();
    }
    velmora_messenger_reply(messenger, reply, answer.data(), answer.size());
}

}  // namespace

void velmora_url_launcher_register(VelmoraPluginRegistrarRef registrar) {
    velmora_messenger_set_handler(velmora_plugin_registrar_messenger(registrar),
                                  vplugins::kUrlLauncherChannel, Answer, nullptr);
}
