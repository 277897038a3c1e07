#pragma once

#include "platform/crypto/secure_buffer.h"

#include <QString>

namespace nuv::ui {

// The UTF-8 bytes of text typed into a PIN or phrase field, in a buffer that
// is wiped when it goes; the intermediate copy is wiped here.
crypto::SecretString secretFrom(const QString& text);

}  // namespace nuv::ui
