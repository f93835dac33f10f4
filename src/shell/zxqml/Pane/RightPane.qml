import QtQuick 2.15

// Content area: shows one page; asking for the page already shown keeps it
// as it is (its picked values stay), another page is built anew.
Item {
    id: rightPane

    property alias source: loader.source
    property alias item: loader.item

    function showPage(page) {
        if (String(loader.source) === String(Qt.resolvedUrl(page)))
            return
        loader.source = page
    }

    Loader {
        id: loader
        anchors.fill: parent
    }
}
