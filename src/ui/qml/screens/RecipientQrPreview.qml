import QtQuick
import QtMultimedia

// The camera preview, filling its area and cropped to it. The scanner's
// capture session draws into `videoOutput` and decodes its frames.
Item {
    property alias videoOutput: output

    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
    }
}
