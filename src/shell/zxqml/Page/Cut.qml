import QtQuick 2.15
import "../ajax.js" as Ajax
import "../records.js" as Records

// Cut records: list, search and open.
RecordsPage {
    title: qsTr("Crop Records") + trans.transString
    headerColor: "#f3f3f3"
    listPath: "template/cutlogNew"
    columns: [
        qsTr("Name") + trans.transString, qsTr("Thumbnail") + trans.transString,
        qsTr("Cutting area") + trans.transString, qsTr("Machine") + trans.transString,
        qsTr("Creation time") + trans.transString
    ]
    fields: Records.cutFields
    makeRow: function(record) {
        return Records.cutRow(record, Date.now(), Ajax.getLocalTime, Math.random)
    }
}
