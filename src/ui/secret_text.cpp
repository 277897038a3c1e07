/*
 * Converts Qt text into a secret byte buffer.
 */
#include "ui/secret_text.h"

#include <QByteArray>

namespace nuv::ui {

crypto::SecretString secretFrom(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    crypto::SecretString secret(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    // The size counts UTF-8 bytes, which can exceed text.size().
    crypto::wipe(utf8.data(), std::size_t(utf8.size()));
    return secret;
}

}  // namespace nuv::ui
