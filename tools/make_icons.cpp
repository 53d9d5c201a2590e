// Renders the program's painted icon into the files delivered beside it: assets/icon.png at
// 256 x 256 and assets/icon.ico holding the sizes Windows asks for.
#include "app/app_icon.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

QImage render(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint_app_icon(painter, size);
    return image;
}

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

template <typename T> void append_le(QByteArray& out, T value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// An icon file is a directory of images; every image here is stored as PNG, which Windows
// reads in icon files since Vista.
QByteArray ico_bytes(const std::vector<int>& sizes)
{
    QByteArray header, payload;
    append_le<quint16>(header, 0);
    append_le<quint16>(header, 1);
    append_le<quint16>(header, static_cast<quint16>(sizes.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (int size : sizes) {
        const QByteArray png = png_bytes(render(size));
        header.append(static_cast<char>(size >= 256 ? 0 : size));
        header.append(static_cast<char>(size >= 256 ? 0 : size));
        header.append('\0');
        header.append('\0');
        append_le<quint16>(header, 1);
        append_le<quint16>(header, 32);
        append_le<quint32>(header, static_cast<quint32>(png.size()));
        append_le<quint32>(header, offset);
        offset += static_cast<quint32>(png.size());
        payload += png;
    }
    return header + payload;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");
    const bool ok = write(folder + QStringLiteral("/icon.png"), png_bytes(render(256)))
                    && write(folder + QStringLiteral("/icon.ico"), ico_bytes({16, 24, 32, 48, 64, 128, 256}));
    return ok ? 0 : 1;
}
