#include "plugins/connectivity_monitor/connectivity_monitor_win.h"

#include "plugins/plugin_names.h"

namespace {

// The channel exists so that a caller is answered at once; nothing asks it anything yet.
void AnswerNothing(VelmoraMessengerRef messenger, const uint8_t*, size_t,
                   VelmoraReplyHandleRef reply, void*) {
    velmora_messenger_reply(messenger, reply, nullptr, 0);
}

}  // namespace

void velmora_connectivity_monitor_register(VelmoraPluginRegistrarRef registrar) {
    velmora_messenger_set_handler(velmora_plugin_registrar_messenger(registrar),
                                  vplugins::kConnectivityMonitorChannel, AnswerNothing, nullptr);
}
