import QtQuick 2.15
import QtTest 1.15

// The pages' pictures come through the engine's own network access: a server
// that never stops sending ends in a failed picture, not in exhausted memory.
TestCase {
    name: "Pictures"
    when: windowShown

    Image {
        id: picture
        asynchronous: true
    }

    function test_endlessPictureFails() {
        standIn.resetFaults()
        verify(standIn.setFault("/storage/album/endless.png", "endless", { contentType: "image/png" }))
        picture.source = standIn.apiBase().replace(/api\/$/, "storage/album/endless.png")
        tryCompare(picture, "status", Image.Error, 60000)
    }
}
