import QtQuick 2.15
import QtQuick.Controls 2.15

ListView {
    clip: true
    ScrollBar.vertical: ScrollBar {}
}
