#include "platform/debug_log.h"

#include <QDebug>

namespace nuv::platform {

void debugLog(std::string_view line) {
    qDebug().noquote() << QString::fromUtf8(line.data(), qsizetype(line.size()));
}

}  // namespace nuv::platform
