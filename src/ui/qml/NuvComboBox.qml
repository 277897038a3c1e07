import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A combo box whose entries are plain text: Material's entries are menu items
// that read markup. (The chosen entry shows in a text field, always plain.)
ComboBox {
    id: control

    delegate: NuvMenuItem {
        width: ListView.view.width
        text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData
        Material.foreground: control.currentIndex === index ? ListView.view.contentItem.Material.accent : ListView.view.contentItem.Material.foreground
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
