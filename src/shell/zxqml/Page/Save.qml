import QtQuick 2.15
import QtQuick.Controls 2.15
import "../shell.js" as Shell
import "../ajax.js" as Ajax
import "../records.js" as Records
import "../../zxQuick"

// Designs saved to the cloud: list, search, open, delete, share and stop sharing.
RecordsPage {
    id: savePage

    property alias deleteQuestion: deleteQuestion
    property alias deleteButton: deleteButton
    property alias shareButton: shareButton
    property alias cancelShareButton: cancelShareButton

    title: qsTr("Saved Versions") + trans.transString
    headerColor: "#F2F2F2"
    listPath: "template/myTemplateNew"
    columns: [
        qsTr("Name") + trans.transString, qsTr("Thumbnail") + trans.transString,
        qsTr("Share code") + trans.transString, qsTr("Identify code") + trans.transString,
        qsTr("Share or not") + trans.transString, qsTr("Creation time") + trans.transString
    ]
    fields: Records.savedFields
    makeRow: function(record) {
        return Records.savedRow(record, Date.now(), Ajax.getLocalTime,
                                qsTr("Yes") + trans.transString, qsTr("No") + trans.transString)
    }

    function hasSelection() {
        if (selectedIndex >= 0 && selectedIndex < rows.length)
            return true
        showInfo(qsTr("No, please check the option you want to operate!") + trans.transString)
        return false
    }

    function updateSelectedRow(changes) {
        var copy = rows.slice()
        var row = Object.assign({}, copy[selectedIndex])
        for (var key in changes)
            row[key] = changes[key]
        copy[selectedIndex] = row
        rows = copy
    }

    function askDelete() {
        if (hasSelection())
            deleteQuestion.open()
    }

    function deleteSelected() {
        request("template/del", { "id": selectedId })
        loadPage(pager.currentPage, Records.pageSize, searchField.text)
    }

    function shareSelected() {
        if (!hasSelection())
            return
        var reply = request("template/share", { "id": selectedId, "type": "share" })
        if (!Shell.succeeded(reply))
            return
        var password = reply.data && reply.data.password !== undefined && reply.data.password !== null
                ? String(reply.data.password) : ""
        updateSelectedRow({ status: qsTr("Yes") + trans.transString, password: password })
        showInfo(qsTr("Shared") + trans.transString)
    }

    function cancelShareSelected() {
        if (!hasSelection())
            return
        if (rows[selectedIndex].password === "") {
            showInfo(qsTr("Please select a shared data!") + trans.transString)
            return
        }
        var reply = request("template/share", { "id": selectedId, "type": "unshare" })
        if (!Shell.succeeded(reply))
            return
        updateSelectedRow({ password: "", status: qsTr("No") + trans.transString })
        showInfo(qsTr("Share has been canceled.") + trans.transString)
    }

    ZxButton {
        id: deleteButton
        width: 80
        height: 30
        backgroundColor: delete_bn_color
        font.pixelSize: 14
        text: qsTr("Delete") + trans.transString
        onClicked: savePage.askDelete()
    }
    ZxButton {
        id: shareButton
        width: 80
        height: 30
        backgroundColor: share_btn_color
        font.pixelSize: 14
        text: qsTr("Share") + trans.transString
        onClicked: savePage.shareSelected()
    }
    ZxButton {
        id: cancelShareButton
        width: 130
        height: 30
        backgroundColor: cancelshare_btn_color
        font.pixelSize: 14
        text: qsTr("Cancel share") + trans.transString
        onClicked: savePage.cancelShareSelected()
    }

    Dialog {
        id: deleteQuestion
        title: "Info"
        width: 360
        modal: true
        anchors.centerIn: Overlay.overlay
        standardButtons: Dialog.Yes | Dialog.No
        Label {
            text: qsTr("Are you sure you want to delete it?") + trans.transString
        }
        onAccepted: savePage.deleteSelected()
    }
}
