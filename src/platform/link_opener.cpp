/*
 * Hands a link to the desktop only after isOpenable() accepts it; otherwise open() gives false.
 */
#include "platform/link_opener.h"

#include <QDesktopServices>

namespace nuv::platform {

bool QtLinkOpener::isOpenable(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A mailto link has its address in the path and no host.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QCoro::Task<bool> QtLinkOpener::open(QUrl url) {
    if (!isOpenable(url)) co_return false;
    co_return QDesktopServices::openUrl(url);
}

}  // namespace nuv::platform
