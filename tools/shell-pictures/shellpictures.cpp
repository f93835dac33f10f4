// Draws the shell's own pictures (backgrounds, the picker arrow, ticks, close cross) into the
// resource folder given as the only argument. Run by hand when a picture
// changes; the pictures are committed:
//   g++ -fPIC shellpictures.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/shellpictures
//   QT_QPA_PLATFORM=offscreen /tmp/shellpictures ../../src/shell
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

static QImage background()
{
    QImage image(1350, 750, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1350, 750);
    gradient.setColorAt(0.0, QColor(0x23, 0x3A, 0x8F));
    gradient.setColorAt(1.0, QColor(0x59, 0x7E, 0xF7));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 2));
    for (int i = 0; i < 12; ++i) {
        QPainterPath wave;
        wave.moveTo(0, 420 + i * 22);
        for (int x = 0; x <= 1350; x += 10)
            wave.lineTo(x, 420 + i * 22 + 40 * qSin((x + i * 60) / 180.0));
        painter.drawPath(wave);
    }
    return image;
}

static QImage petals()
{
    QImage image(800, 450, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 9; ++column) {
            const QPointF centre(50 + column * 90 + (row % 2) * 45, 45 + row * 90);
            for (int k = 0; k < 6; ++k) {
                painter.save();
                painter.translate(centre);
                painter.rotate(k * 60);
                painter.setBrush(QColor(0x59, 0x7E, 0xF7, 90));
                painter.drawEllipse(QRectF(6, -7, 26, 14));
                painter.restore();
            }
        }
    }
    return image;
}

static QImage arrow()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x66, 0x66, 0x66));
    painter.drawPolygon(QPolygonF({ QPointF(3, 5), QPointF(13, 5), QPointF(8, 11) }));
    return image;
}

static QImage tick(bool checked)
{
    QImage image(15, 15, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(1, 1, 13, 13));
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(4, 4, 7, 7));
    }
    return image;
}

static QImage cross()
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 2));
    painter.drawLine(QPointF(5, 5), QPointF(15, 15));
    painter.drawLine(QPointF(15, 5), QPointF(5, 15));
    return image;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    const bool ok = background().save(root + "/images/bg.jpg", "JPG", 80)
            && petals().save(root + "/zximages/flower.jpg", "JPG", 80)
            && arrow().save(root + "/images/nowselect.png", "PNG")
            && tick(true).save(root + "/zximages/icon_choose.png", "PNG")
            && tick(false).save(root + "/zximages/icon_choose_not.png", "PNG")
            && cross().save(root + "/zximages/close_gray.png", "PNG");
    return ok ? 0 : 1;
}
