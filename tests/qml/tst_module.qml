import QtQuick
import QtTest
import NuvWallet

// Every QML file of the module compiles and makes its object without a single
// warning (popups are opened as well), and every text in it is plain text.
Item {
    id: root
    width: 1024
    height: 720

    TestCase {
        name: "Module"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
        }

        function test_files_are_found() {
            verify(moduleFiles.length >= 10, "module files: " + moduleFiles)
            verify(moduleFiles.indexOf("qrc:/NuvWallet/qml/Main.qml") >= 0)
        }

        function test_file_loads_without_warnings_data() {
            return moduleFiles.map(function (url) { return { tag: url.split("/").pop(), url: url } })
        }

        function test_file_loads_without_warnings(data) {
            const component = Qt.createComponent(data.url)
            verify(component.status === Component.Ready, component.errorString())
            if (data.tag === "NuvTheme.qml") {
                // A singleton: used, not instantiated.
                compare(String(NuvTheme.primary), "#0061a4")
                return
            }
            const props = {}
            const state = fixtures.stateFor(data.tag)
            if (state)
                props[fixtures.propertyFor(state)] = state
            const object = component.createObject(root, props)
            verify(object !== null, data.tag + " made no object")
            if (object.open !== undefined && object.opened !== undefined) {
                object.open()
                tryCompare(object, "opened", true)
                expectEveryTextPlain(object)
                object.close()
                tryCompare(object, "visible", false)
            }
            wait(50)
            expectEveryTextPlain(object)
            object.destroy()
            wait(0)
        }

        // Words from outside (the node's, the chain's storage, stored texts)
        // reach nearly every text: none of them reads markup.
        function expectEveryTextPlain(object) {
            const found = fixtures.notPlainTexts(object)
            verify(found.length === 0, "texts that read markup:\n" + found.join("\n"))
        }
    }
}
