#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

class QIODevice;

// A picture made ready to go into a design: the data URI that holds its
// bytes, and its size in millimetres, upright, at the resolution it states
// (96 dpi when none or an implausible one). Every road that places a picture
// sizes it this way.
struct EmbeddedPicture
{
    // Why a picture was refused.
    enum class Refusal {
        None,
        NotAPicture, // no picture the canvas draws
        Damaged, // its header is sound, its pixels cannot be decoded
        OutOfMemory, // its text or its pixels do not fit in memory
    };

    // Empty when the picture was refused.
    QString href;
    QSizeF millimetres;
    Refusal refusal = Refusal::NotAPicture;

    bool isValid() const { return !href.isEmpty(); }
};

// A picture file as "data:image/<type>;base64," and its bytes. The text is
// written once, from the file in pieces, so the file and its text are never
// held twice; a camera's largest pictures take a second, so callers run this
// off the GUI thread. Only what the canvas can draw goes in: the pixels are
// decoded first, reduced (a fraction of the time). Safe on any thread.
EmbeddedPicture embedPictureFile(const QString &path);

// A picture dropped on the canvas as base64 text, under the name of its
// format ("jpg"), as "data:image/<name>; base64, " and the text as it arrived.
// Text from another program goes into the design only when it is base64
// and nothing else, and only when its pixels decode, as above. Safe on any
// thread.
EmbeddedPicture embedDroppedPicture(const QString &format, const QByteArray &base64);

// The size of the picture on the device, read from its header; invalid when
// it is no picture the canvas draws. The device must allow seeking; its
// position is kept.
QSizeF pictureMillimetres(QIODevice *device);
