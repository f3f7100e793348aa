// SPDX-License-Identifier: GPL-3.0-or-later
// Renders one of the program's SVG pictures to a PNG file of the size asked, at build time, with
// QSvgRenderer: the logo, the desktop icon and the file type's icons come from their SVG sources
// and nowhere else, and the installed program does not need the SVG module.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <QtGlobal>

namespace {

// Qt SVG renders a subset of SVG (SVG Tiny 1.2: no clipping paths, for one, which it passes over
// without a word) and warns about some of what it cannot use, such as a reference to nothing: a
// picture drawn without part of its source is a build failure, not a message scrolled past.
int messages = 0;

void CountMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ++messages;
    }
}

bool FullyOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 255) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool opaque = argc == 6 && std::string_view(argv[5]) == "--opaque";
    if (argc != 5 && !opaque) {
        std::fprintf(stderr, "usage: %s PICTURE.svg WIDTH HEIGHT OUTPUT.png [--opaque]\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    if (width < 1 || width > 1024 || height < 1 || height > 1024) {
        std::fprintf(stderr, "%s: size out of range: %s x %s\n", argv[0], argv[2], argv[3]);
        return 2;
    }
    qInstallMessageHandler(CountMessage);

    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || messages > 0) {
        std::fprintf(stderr, "%s: cannot render %s\n", argv[0], argv[1]);
        return 1;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    if (messages > 0) {
        std::fprintf(stderr, "%s: %s uses what Qt SVG does not render\n", argv[0], argv[1]);
        return 1;
    }
    // An opaque picture is written as 24-bit RGB, with no alpha channel; one that the drawing
    // does not cover everywhere would come out with black where it is transparent.
    if (opaque) {
        if (!FullyOpaque(image)) {
            std::fprintf(stderr, "%s: %s does not cover the whole picture\n", argv[0], argv[1]);
            return 1;
        }
        image = image.convertToFormat(QImage::Format_RGB888);
    } else {
        image = image.convertToFormat(QImage::Format_RGBA8888);
    }
    if (!image.save(QString::fromLocal8Bit(argv[4]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[4]);
        return 1;
    }
    return 0;
}
