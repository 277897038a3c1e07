// Draws the splash background (a stylised beach at dusk) and the application
// icon (a rounded square with an island and an "N"). Deterministic: the same
// program always writes the same pixels.
//
//   nuv-imagegen <output dir>   writes splash_luxury_beach.jpg and nuv_icon.png

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// A small fixed-seed generator, so that stars and glints never move.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return double(state_ >> 8) / double(1u << 24);
    }

private:
    std::uint32_t state_;
};

// One palm tree: a curved trunk leaning to the right and a crown of fronds.
void drawPalm(QPainter& p, QPointF base, double height, double lean, const QColor& colour) {
    const QPointF top(base.x() + lean, base.y() - height);
    QPainterPath trunk;
    const double w0 = height * 0.045;
    const double w1 = height * 0.02;
    const QPointF c1(base.x() + lean * 0.15, base.y() - height * 0.55);
    trunk.moveTo(base.x() - w0, base.y());
    trunk.quadTo(c1.x() - w0, c1.y(), top.x() - w1, top.y());
    trunk.lineTo(top.x() + w1, top.y());
    trunk.quadTo(c1.x() + w0, c1.y(), base.x() + w0, base.y());
    trunk.closeSubpath();
    p.fillPath(trunk, colour);

    // Fronds: long thin leaves bending down from the crown.
    const double angles[] = {-170, -140, -110, -75, -40, -10, 20};
    for (double a : angles) {
        const double rad = a * M_PI / 180.0;
        const double len = height * (0.42 + 0.08 * std::cos(rad * 3));
        const QPointF tip(top.x() + std::cos(rad) * len, top.y() + std::sin(rad) * len * 0.55 + len * 0.35);
        const QPointF ctrl(top.x() + std::cos(rad) * len * 0.55, top.y() + std::sin(rad) * len * 0.6 - len * 0.1);
        const QPointF normal(-std::sin(rad) * height * 0.035, std::cos(rad) * height * 0.035);
        QPainterPath leaf;
        leaf.moveTo(top);
        leaf.quadTo(ctrl + normal, tip);
        leaf.quadTo(ctrl - normal * 0.4, top);
        p.fillPath(leaf, colour);
    }
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(top, height * 0.03, height * 0.03);
}

QImage drawSplash(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const double horizon = h * 0.58;

    // Sky: deep indigo above, through violet and rose, to amber at the horizon.
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, QColor(18, 20, 58));
    sky.setColorAt(0.35, QColor(62, 42, 110));
    sky.setColorAt(0.65, QColor(176, 76, 120));
    sky.setColorAt(0.85, QColor(240, 128, 96));
    sky.setColorAt(1.0, QColor(255, 190, 120));
    p.fillRect(QRectF(0, 0, w, horizon + 1), sky);

    // A few stars in the dark upper sky.
    Lcg rng(0x4e5657u);
    for (int i = 0; i < 90; ++i) {
        const double x = rng.next() * w;
        const double y = rng.next() * horizon * 0.45;
        const double r = 0.6 + rng.next() * 1.1;
        const int alpha = int(60 + rng.next() * 150 * (1.0 - y / (horizon * 0.45)));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 245, 230, alpha));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // The low sun and its glow.
    const QPointF sun(w * 0.62, horizon - h * 0.035);
    QRadialGradient glow(sun, h * 0.42);
    glow.setColorAt(0.0, QColor(255, 214, 150, 200));
    glow.setColorAt(0.25, QColor(255, 160, 110, 90));
    glow.setColorAt(1.0, QColor(255, 120, 120, 0));
    p.fillRect(QRectF(0, 0, w, horizon), glow);
    QRadialGradient disc(sun, h * 0.075);
    disc.setColorAt(0.0, QColor(255, 246, 220));
    disc.setColorAt(0.8, QColor(255, 210, 140));
    disc.setColorAt(1.0, QColor(255, 180, 110, 0));
    p.setBrush(disc);
    p.drawEllipse(sun, h * 0.075, h * 0.075);

    // Thin clouds lit from below.
    auto cloud = [&](double cx, double cy, double len, double thick, int alpha) {
        QLinearGradient g(cx - len / 2, 0, cx + len / 2, 0);
        g.setColorAt(0.0, QColor(255, 170, 150, 0));
        g.setColorAt(0.5, QColor(255, 176, 150, alpha));
        g.setColorAt(1.0, QColor(255, 170, 150, 0));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(cx - len / 2, cy, len, thick), thick / 2, thick / 2);
    };
    cloud(w * 0.30, horizon * 0.55, w * 0.42, h * 0.012, 110);
    cloud(w * 0.72, horizon * 0.68, w * 0.36, h * 0.010, 120);
    cloud(w * 0.48, horizon * 0.78, w * 0.30, h * 0.008, 90);

    // A distant island on the horizon.
    QPainterPath island;
    island.moveTo(w * 0.08, horizon);
    island.cubicTo(w * 0.13, horizon - h * 0.05, w * 0.20, horizon - h * 0.07, w * 0.26, horizon - h * 0.03);
    island.cubicTo(w * 0.30, horizon - h * 0.015, w * 0.33, horizon - h * 0.01, w * 0.36, horizon);
    island.closeSubpath();
    p.fillPath(island, QColor(70, 40, 80));

    // The sea: darker towards the viewer, with the sun's reflection.
    QLinearGradient sea(0, horizon, 0, h);
    sea.setColorAt(0.0, QColor(214, 120, 120));
    sea.setColorAt(0.25, QColor(110, 70, 120));
    sea.setColorAt(1.0, QColor(24, 32, 74));
    p.fillRect(QRectF(0, horizon, w, h - horizon), sea);
    for (int i = 0; i < 60; ++i) {
        const double t = double(i) / 60.0;
        const double y = horizon + 3 + t * t * (h * 0.30);
        const double spread = w * (0.03 + t * 0.16) * (0.6 + rng.next() * 0.8);
        const double x = sun.x() + (rng.next() - 0.5) * spread * 0.6;
        const double len = spread * (0.4 + rng.next() * 0.6);
        p.setBrush(QColor(255, 214, 160, int(170 * (1.0 - t))));
        p.drawRoundedRect(QRectF(x - len / 2, y, len, 1.5 + t * 3), 1.5, 1.5);
    }

    // The beach: a warm curve of sand in the foreground, with a wet edge.
    QPainterPath sand;
    sand.moveTo(0, h * 0.80);
    sand.cubicTo(w * 0.25, h * 0.76, w * 0.55, h * 0.84, w, h * 0.78);
    sand.lineTo(w, h);
    sand.lineTo(0, h);
    sand.closeSubpath();
    QLinearGradient sandFill(0, h * 0.76, 0, h);
    sandFill.setColorAt(0.0, QColor(196, 132, 110));
    sandFill.setColorAt(1.0, QColor(92, 56, 64));
    p.fillPath(sand, sandFill);
    QPainterPath foam;
    foam.moveTo(0, h * 0.80);
    foam.cubicTo(w * 0.25, h * 0.76, w * 0.55, h * 0.84, w, h * 0.78);
    p.setPen(QPen(QColor(255, 230, 210, 140), h * 0.004));
    p.setBrush(Qt::NoBrush);
    p.drawPath(foam);
    p.setPen(Qt::NoPen);

    // Palm silhouettes on the left.
    const QColor silhouette(28, 18, 38);
    drawPalm(p, QPointF(w * 0.10, h * 1.02), h * 0.78, w * 0.07, silhouette);
    drawPalm(p, QPointF(w * 0.20, h * 1.02), h * 0.55, w * 0.06, silhouette);
    drawPalm(p, QPointF(w * 0.93, h * 1.02), h * 0.46, -w * 0.05, silhouette);

    // A soft vignette.
    QRadialGradient vignette(QPointF(w / 2.0, h / 2.0), w * 0.75);
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 90));
    p.fillRect(QRectF(0, 0, w, h), vignette);
    return img;
}

QImage drawIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QRectF tile(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
    QPainterPath rounded;
    rounded.addRoundedRect(tile, s * 0.22, s * 0.22);

    // Blue tile, lighter at the top.
    QLinearGradient bg(0, tile.top(), 0, tile.bottom());
    bg.setColorAt(0.0, QColor(64, 156, 255));
    bg.setColorAt(1.0, QColor(0, 78, 150));
    p.fillPath(rounded, bg);
    p.setClipPath(rounded);

    // Sun behind the letter.
    QRadialGradient sun(QPointF(s * 0.68, s * 0.34), s * 0.16);
    sun.setColorAt(0.0, QColor(255, 232, 170));
    sun.setColorAt(1.0, QColor(255, 200, 120, 0));
    p.fillRect(QRectF(0, 0, s, s), sun);

    // Sea and island at the bottom.
    QPainterPath sea;
    sea.moveTo(0, s * 0.74);
    sea.cubicTo(s * 0.3, s * 0.70, s * 0.6, s * 0.78, s, s * 0.72);
    sea.lineTo(s, s);
    sea.lineTo(0, s);
    sea.closeSubpath();
    p.fillPath(sea, QColor(0, 52, 110, 200));
    QPainterPath island;
    island.moveTo(s * 0.16, s * 0.80);
    island.cubicTo(s * 0.30, s * 0.68, s * 0.58, s * 0.68, s * 0.74, s * 0.80);
    island.closeSubpath();
    p.fillPath(island, QColor(255, 214, 150));

    // The "N": two uprights and a diagonal, white with a soft shadow.
    auto letter = [&](QPointF offset) {
        QPainterPath n;
        const double l = s * 0.27, r = s * 0.73, t = s * 0.22, b = s * 0.66, sw = s * 0.105;
        n.moveTo(l, b);
        n.lineTo(l, t);
        n.lineTo(l + sw, t);
        n.lineTo(r - sw, b - sw * 1.6);
        n.lineTo(r - sw, t);
        n.lineTo(r, t);
        n.lineTo(r, b);
        n.lineTo(r - sw, b);
        n.lineTo(l + sw, t + sw * 1.6);
        n.lineTo(l + sw, b);
        n.closeSubpath();
        return n.translated(offset);
    };
    p.fillPath(letter(QPointF(s * 0.012, s * 0.018)), QColor(0, 30, 70, 90));
    p.fillPath(letter(QPointF(0, 0)), QColor(255, 255, 255));
    return img;
}

// PNG at its strongest compression, or JPEG at quality 95 (for the
// background: it decodes four times faster than the PNG, and at this quality
// the drawing's edges and gradients look the same).
bool save(const QImage& img, const QString& path) {
    const bool jpeg = path.endsWith(QStringLiteral(".jpg"));
    QImageWriter writer(path, jpeg ? "jpeg" : "png");
    writer.setQuality(jpeg ? 95 : 0);
    if (jpeg) writer.setOptimizedWrite(true);
    if (!writer.write(img)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: nuv-imagegen <output dir>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The sizes they are shown at: the background covers the default
    // 1024 x 720 window (1152 x 720 keeps the drawing's 16:10), and the
    // largest icon is the splash's, 96 px at up to twice the pixel density
    // (the window's icon asks for 256 at most).
    const bool ok = save(drawSplash(1152, 720), dir + "/splash_luxury_beach.jpg") &&
                    save(drawIcon(256), dir + "/nuv_icon.png");
    return ok ? 0 : 1;
}
