/*
 * Decodes each argument after argv[0] with its own stateless UTF-8 decoder, so an error in one
 * argument never affects the next.
 */
#include "host/linux/command_line.h"

#include <QStringDecoder>

QStringList commandLineArgumentsUtf8(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(argv[i]));
        arguments.append(decoder.hasError() ? QString() : text);
    }
    return arguments;
}
