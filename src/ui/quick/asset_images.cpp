/*
 * Serves image requests by file name: the provider turns a name into a resource path, and a
 * factory decodes that file at once, so an unreadable image fails before any texture is asked for.
 * The factory hands its decoded pixels to the first texture and afterwards goes back to the file
 * whenever pixels are needed. The mutex guards just the held image; the path and sizes never
 * change.
 */
#include "ui/quick/asset_images.h"

#include <QDebug>
#include <QImageReader>
#include <QQuickWindow>
#include <QRegularExpression>

#include <utility>

namespace nuv::ui {

AssetTextureFactory* AssetTextureFactory::load(const QString& path, QSize requestedSize) {
    QImage image = decode(path, requestedSize);
    if (image.isNull()) return nullptr;
    return new AssetTextureFactory(path, requestedSize, std::move(image));
}

// size_ is declared before image_, so it is read before the move empties the parameter.
AssetTextureFactory::AssetTextureFactory(QString path, QSize requestedSize, QImage image)
    : path_(std::move(path)), requestedSize_(requestedSize), size_(image.size()), image_(std::move(image)) {}

QImage AssetTextureFactory::decode(const QString& path, QSize requestedSize) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        qWarning().noquote() << "The image" << path << "could not be read:" << reader.errorString();
        return image;
    }
    // A 400x200 image requested at 100x100 becomes 100x50; a request with a zero side keeps the
    // file's size.
    if (requestedSize.isValid() && !requestedSize.isEmpty() && requestedSize != image.size()) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QSGTexture* AssetTextureFactory::createTexture(QQuickWindow* window) const {
    QImage pixels;
    {
        // The render thread asks while the UI thread waits for it; the lock
        // keeps a second window's request apart all the same.
        std::lock_guard lock(mutex_);
        // Leaves a null image behind, so a later call decodes again, outside the lock.
        pixels = std::exchange(image_, QImage());
    }
    if (pixels.isNull()) pixels = decode(path_, requestedSize_);
    if (pixels.isNull()) return nullptr;
    return window->createTextureFromImage(pixels);
}

// Uses the stored size, so the answer stays the same after the pixels are gone: 100x50 gives
// 20000.
int AssetTextureFactory::textureByteCount() const { return size_.width() * size_.height() * 4; }

QImage AssetTextureFactory::image() const {
    {
        std::lock_guard lock(mutex_);
        if (!image_.isNull()) return image_;
    }
    // The result is not stored, so holdsPixels() stays false.
    return decode(path_, requestedSize_);
}

bool AssetTextureFactory::holdsPixels() const {
    std::lock_guard lock(mutex_);
    return !image_.isNull();
}

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Texture) {}

QString AssetImageProvider::pathOf(const QString& id) {
    // The whole name must match, so "a/b.png" is refused and no id can reach another folder.
    static const QRegularExpression name(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9_]+\\.(png|jpg)")));
    if (!name.match(id).hasMatch()) return {};
    return QStringLiteral(":/assets/images/") + id;
}

QQuickTextureFactory* AssetImageProvider::requestTexture(const QString& id, QSize* size, const QSize& requestedSize) {
    const QString path = pathOf(id);
    AssetTextureFactory* factory = path.isEmpty() ? nullptr : AssetTextureFactory::load(path, requestedSize);
    if (factory && size) *size = factory->textureSize();
    return factory;
}

}  // namespace nuv::ui
