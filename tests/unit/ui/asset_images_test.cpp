// The wallet's own images through image://assets/: only our names reach a
// file, the texture is made from the decoded pixels and the pixels are then
// let go, and a texture asked for again (the scene graph released its own) is
// decoded anew. Offscreen.

#include "support/run_task.h"
#include "ui/qml_module.h"
#include "ui/quick/asset_images.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGTexture>

#include <chrono>
#include <functional>
#include <memory>

namespace asset_images_test {

using namespace std::chrono_literals;
using nuv::test::waitUntil;
using nuv::ui::AssetImageProvider;
using nuv::ui::AssetTextureFactory;

namespace {

// Natural size of splash_luxury_beach.jpg. The tests that load it without a requested size expect
// exactly this from the provider, the texture and the QML image.
const QSize kBackground(1152, 720);

// A shown window whose scene graph is ready to make textures.
std::unique_ptr<QQuickWindow> readyWindow() {
    // Showing the window is not enough: createTexture() needs an initialized scene graph, so this
    // waits up to five seconds for a swapped frame as well.
    auto window = std::make_unique<QQuickWindow>();
    window->resize(320, 240);
    bool drawn = false;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&drawn] { drawn = true; });
    window->show();
    EXPECT_TRUE(waitUntil([&] { return drawn && window->isSceneGraphInitialized(); }, 5s));
    // The lambda holds a reference to the local variable drawn, so it must be disconnected before
    // the function returns and later frames write to a dead variable.
    QObject::disconnect(window.get(), &QQuickWindow::frameSwapped, nullptr, nullptr);
    return window;
}

}  // namespace

TEST(AssetImages, OnlyOurOwnNamesReachAFile) {
    EXPECT_EQ(AssetImageProvider::pathOf("splash_luxury_beach.jpg"), ":/assets/images/splash_luxury_beach.jpg");
    EXPECT_EQ(AssetImageProvider::pathOf("nuv_icon.png"), ":/assets/images/nuv_icon.png");
    // Each id breaks the accepted form in one way: empty, no extension, a path part, capitals,
    // another extension, a space, or something after the extension. The trailing newline is here
    // because a pattern ending in $ could let it through.
    for (const char* id : {"", "nuv_icon", "../nuv_icon.png", "images/nuv_icon.png", "Nuv_Icon.png", "nuv_icon.svg",
                           "nuv icon.png", "nuv_icon.png/", "nuv_icon.png\n", "/etc/passwd"}) {
        EXPECT_TRUE(AssetImageProvider::pathOf(id).isEmpty()) << id;
    }
    AssetImageProvider provider;
    QSize size;
    // Two different refusals: the first id is rejected as a name, while the second looks like a
    // proper name but has no image behind it. Both must give a null factory.
    EXPECT_EQ(provider.requestTexture("../nuv_icon.png", &size, {}), nullptr);
    EXPECT_EQ(provider.requestTexture("no_such_image.png", &size, {}), nullptr);
}

TEST(AssetImages, TheTextureTakesThePixelsAndASecondOneDecodesAgain) {
    AssetImageProvider provider;
    QSize size;
    // The provider returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<QQuickTextureFactory> asked(provider.requestTexture("splash_luxury_beach.jpg", &size, {}));
    ASSERT_NE(asked, nullptr);
    // holdsPixels() is not part of QQuickTextureFactory, so the test casts down. The cast is valid
    // only while the provider returns an AssetTextureFactory.
    auto* factory = static_cast<AssetTextureFactory*>(asked.get());
    EXPECT_EQ(size, kBackground);
    EXPECT_EQ(factory->textureSize(), kBackground);
    // Four bytes per pixel: 1152 x 720 x 4 = 3317760. The count is the same whether or not the
    // factory still holds the pixels.
    EXPECT_EQ(factory->textureByteCount(), kBackground.width() * kBackground.height() * 4);
    EXPECT_TRUE(factory->holdsPixels());

    auto window = readyWindow();
    // Declared after the window, so the texture is destroyed first, while its scene graph still
    // exists.
    std::unique_ptr<QSGTexture> first(factory->createTexture(window.get()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textureSize(), kBackground);
    EXPECT_FALSE(factory->holdsPixels());

    // The pixels are gone by now, so this call has to decode the file again to give a full
    // texture.
    std::unique_ptr<QSGTexture> again(factory->createTexture(window.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->textureSize(), kBackground);
    // image() also works without held pixels, and reading it must not make the factory hold them
    // again, as the next line checks.
    EXPECT_EQ(factory->image().size(), kBackground);
    EXPECT_FALSE(factory->holdsPixels());
}

TEST(AssetImages, ARequestedSizeHoldsForTheDecodeAgainToo) {
    AssetImageProvider provider;
    QSize size;
    // The requested size has to be remembered by the factory. If the second decode forgot it, the
    // texture made after the first would come back in the natural size of the icon.
    std::unique_ptr<QQuickTextureFactory> asked(provider.requestTexture("nuv_icon.png", &size, QSize(64, 64)));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(size, QSize(64, 64));
    auto window = readyWindow();
    std::unique_ptr<QSGTexture> first(asked->createTexture(window.get()));
    std::unique_ptr<QSGTexture> again(asked->createTexture(window.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->textureSize(), QSize(64, 64));
}

TEST(AssetImages, AQmlImageLoadsThroughTheEngine) {
    QQmlEngine engine;
    nuv::ui::initQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Window {
    width: 320; height: 240; visible: true
    Image { objectName: "background"; anchors.fill: parent; source: "image://assets/splash_luxury_beach.jpg"
            fillMode: Image.PreserveAspectCrop }
}
)",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* image = root->findChild<QQuickItem*>("background");
    ASSERT_NE(image, nullptr);
    // Image.Ready is 1.
    ASSERT_TRUE(waitUntil([&] { return image->property("status").toInt() == 1; }, 5s));
    // The QML sets no sourceSize, so the property reports the decoded size, 1152 x 720, and not
    // the 320 x 240 the item fills.
    EXPECT_EQ(image->property("sourceSize").toSize(), kBackground);
}

}  // namespace asset_images_test
