import QtQuick 2.15
import QtQuick.Controls 2.15
import "../shell.js" as Shell
import "../records.js" as Records
import "../../zxQuick"

// What the saved-designs and cut-records pages share: header with search, the
// table, the pager, the selection and the opening of a record.
Item {
    id: recordsPage

    property string title: ""
    property color headerColor: "#F2F2F2"
    property string listPath: ""
    property var columns: []
    // The row field each column shows, in column order.
    property var fields: []
    // Turns a record of the server into a row.
    property var makeRow: function(record) { return record }

    property var rows: []
    property var selectedId: 0
    property string selectedShareCode: ""
    property int selectedIndex: -1

    property alias searchField: searchField
    property alias table: table
    property alias pager: pager
    property alias infoBox: infoBox
    property alias buttonRow: buttonRow
    default property alias buttons: buttonRow.data

    function request(path, body) {
        return network.syncPost($api + path, body, { "token": secrets.value("token") })
    }

    function showInfo(text) {
        infoBox.text = text
        infoBox.open()
    }

    function loadPage(page, limit, keywords) {
        rows = []
        var reply = request(listPath, { "keywords": keywords, "limit": limit, "page": page })
        if (!Shell.succeeded(reply) || !reply.data)
            return
        pager.itemCount = Number(reply.data.total)
        var records = Array.isArray(reply.data.data) ? reply.data.data : []
        var built = []
        for (var i = 0; i < records.length; ++i)
            built.push(makeRow(records[i]))
        rows = built
    }

    function search() {
        if (searchField.text === "") {
            showInfo(qsTr("Keywords cannot be empty!") + trans.transString)
            return
        }
        loadPage(1, Records.pageSize, searchField.text)
        pager.currentPage = 1
    }

    function openRow(index) {
        var reply = request("user/verify", {})
        if (!Shell.succeeded(reply))
            return
        var row = rows[index]
        appShell.showEditor()
        var call = Records.openCall(row.type)
        if (call !== "")
            mw[call](String(row.url).substring(8), row.name)
    }

    Rectangle {
        id: header
        y: 10
        width: parent.width
        height: 80
        color: recordsPage.headerColor

        Rectangle {
            x: 10
            y: 20
            width: 5
            height: 40
            color: page_btn_color
        }
        Text {
            x: 25
            y: 25
            font.pixelSize: 20
            text: recordsPage.title
        }
        ZxTextField {
            id: searchField
            y: 28
            width: 180
            height: 30
            font.pixelSize: 12
            anchors.right: parent.right
            anchors.rightMargin: 110
            placeholderText: qsTr("Please enter the information you are looking for") + trans.transString
        }
        ZxButton {
            id: searchButton
            y: 28
            width: 80
            height: 30
            anchors.right: parent.right
            anchors.rightMargin: 20
            backgroundColor: "#1E6FFF"
            font.pixelSize: 14
            text: qsTr("Search") + trans.transString
            onClicked: recordsPage.search()
        }
    }

    Item {
        id: area
        width: parent.width
        height: parent.height * 0.86

        DataQitaTableView {
            id: table
            y: 100
            width: parent.width
            height: parent.height - 100
            columns: recordsPage.columns
            fields: recordsPage.fields
            columnWidth: recordsPage.width / Math.max(1, recordsPage.columns.length)
            rows: recordsPage.rows
            selectedIndex: recordsPage.selectedIndex
            onRowClicked: {
                recordsPage.selectedIndex = index
                recordsPage.selectedId = recordsPage.rows[index].id
                var code = recordsPage.rows[index].share_code
                recordsPage.selectedShareCode = code === undefined ? "" : code
            }
            onRowDoubleClicked: recordsPage.openRow(index)
        }
    }

    Item {
        y: area.height + 40
        width: parent.width
        height: 40

        Row {
            id: buttonRow
            spacing: 10
        }

        Pagination {
            id: pager
            x: 350
            y: -5
            onRequestPage: {
                recordsPage.loadPage(page, pageSize, searchField.text)
                pager.currentPage = page
            }
        }
    }

    Dialog {
        id: infoBox
        property alias text: infoText.text
        title: "Info"
        width: 360
        modal: true
        anchors.centerIn: Overlay.overlay
        standardButtons: Dialog.Ok
        Label {
            id: infoText
            width: parent ? parent.width : 300
            wrapMode: Text.Wrap
        }
    }

    Component.onCompleted: loadPage(1, Records.pageSize, "")
}
