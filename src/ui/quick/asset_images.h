#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QQuickTextureFactory>
#include <QSize>
#include <QString>

#include <mutex>

namespace nuv::ui {

// One of the wallet's own images as a texture that keeps no copy of its
// pixels once the scene graph has made its texture: a full-window background
// then costs its texture alone, not the texture and the decoded image beside
// it. When the scene graph asks again (it released its textures), the image is
// decoded again from its file.
class AssetTextureFactory : public QQuickTextureFactory {
public:
    // The image at `path`, scaled to fit `requestedSize` when that is valid;
    // nothing when it cannot be read.
    static AssetTextureFactory* load(const QString& path, QSize requestedSize);

    QSGTexture* createTexture(QQuickWindow* window) const override;
    QSize textureSize() const override { return size_; }
    int textureByteCount() const override;
    QImage image() const override;

    // Whether the decoded pixels are still held (until the first texture).
    bool holdsPixels() const;

private:
    AssetTextureFactory(QString path, QSize requestedSize, QImage image);
    static QImage decode(const QString& path, QSize requestedSize);

    const QString path_;
    const QSize requestedSize_;
    const QSize size_;
    mutable std::mutex mutex_;
    mutable QImage image_;
};

// "image://assets/<file>" is qrc:/assets/images/<file> (lower-case letters,
// digits and underscores, then ".png" or ".jpg") through AssetTextureFactory.
// Registered by initQmlEngine().
class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider();

    QQuickTextureFactory* requestTexture(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The resource path of an image's file name, or an empty string for a
    // name that is not one of ours.
    static QString pathOf(const QString& id);
};

}  // namespace nuv::ui
