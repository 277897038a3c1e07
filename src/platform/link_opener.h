#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>

namespace nuv::platform {

// Opens a web or mail link outside the program (the system browser or mail
// client).
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // True when the system took the link.
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

// Only http, https and mailto links are handed on; anything else (file:,
// custom schemes) is refused with false.
class QtLinkOpener final : public LinkOpener {
public:
    QCoro::Task<bool> open(QUrl url) override;
    static bool isOpenable(const QUrl& url);
};

}  // namespace nuv::platform
